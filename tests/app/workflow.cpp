/*
 * Drives a ShownApp by mouse clicks and scripted dialog answers, and waits for its background work
 * by running the event loop until the App's counters say it is done. A load queues its answer,
 * clicks, then waits, in that order.
 */
#include "tests/app/workflow.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include "app/texts/texts.hpp"

namespace lumarix::testing {

QString en(const char* key) {
    return QString::fromStdString(lookup_text(LANG, "en", key));
}

// `dialogs` and `gate` are declared before `shown`, so both exist when the App receives them.
Workflow::Workflow(Runs runs)
    : shown(std::make_unique<ShownApp>(dialogs, runs == Runs::gated ? gate.work() : RunWork{})) {}

Workflow::~Workflow() {
    shown.reset();
}

void Workflow::load_reference(const RgbImage& image) {
    // The answer has to be queued before the click, which opens the dialog. The counter gives each
    // image a file name of its own.
    dialogs->open_answers.push_back(
        files.png(QStringLiteral("image%1.png").arg(++files_written_), image));
    QTest::mouseClick(w().btn_load_src, Qt::LeftButton);
    EXPECT_TRUE(wait_for_files());
}

void Workflow::load_target(const RgbImage& image) {
    load_target_file(files.png(QStringLiteral("image%1.png").arg(++files_written_), image));
}

void Workflow::load_target_file(const QString& path) {
    dialogs->open_answers.push_back(path);
    QTest::mouseClick(w().btn_load_tgt, Qt::LeftButton);
    EXPECT_TRUE(wait_for_files());
}

bool Workflow::load_both(const RgbImage& reference, const RgbImage& target) {
    load_reference(reference);
    load_target(target);
    return wait_for_preview();
}

bool Workflow::wait_for_preview() {
    return QTest::qWaitFor([&] { return !app().preview_pending(); }, 30000);
}

bool Workflow::wait_for_runs() {
    // Both counts must be zero at the same moment.
    return QTest::qWaitFor(
        [&] { return app().runs_in_progress() == 0 && app().files_in_progress() == 0; }, 120000);
}

bool Workflow::wait_for_files() {
    return QTest::qWaitFor([&] { return app().files_in_progress() == 0; }, 60000);
}

void Workflow::process() {
    QTest::mouseClick(w().proc_btn, Qt::LeftButton);
}

}  // namespace lumarix::testing
