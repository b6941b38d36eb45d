// What Save writes is the full-resolution result of the images and settings on
// screen, in the situations where it once was not: a new reference, a slider
// moved after Process, a save before Process, a new profile, and a typed
// extension that names another format than the chosen one.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include <QFileInfo>
#include <QTest>

#include "app/window/display_fit.hpp"
#include "export/image_decoding.hpp"
#include "matching/full_resolution.hpp"
#include "matching/preview.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::file_start;
using testing::pick;
using testing::Runs;
using testing::Workflow;

RgbImage decoded(const QString& path) {
    return decode_image_file(path.toStdString());
}

QImage picture_of(const QLabel& panel) {
    return panel.pixmap().toImage().convertToFormat(QImage::Format_RGB888);
}

QImage fitted(const RgbImage& image, QSize box) {
    const RgbImage f = fitted_for_display(image, box);
    return QImage(f.mat().data, f.cols(), f.rows(), static_cast<qsizetype>(f.mat().step),
                  QImage::Format_RGB888)
        .copy();
}

class SavedIsSeen : public ::testing::Test {
  protected:
    explicit SavedIsSeen(Runs runs = Runs::real) : flow(runs) {}

    void SetUp() override {
        ::testing::internal::CaptureStdout();  // the runs' console lines
        ASSERT_TRUE(flow.load_both(reference, target));
    }
    void TearDown() override {
        // A failure's message was captured with the rest: it is shown then.
        const std::string captured = ::testing::internal::GetCapturedStdout();
        if (HasFailure()) std::cerr << captured;
    }

    // Presses Save and names the file `name` in the dialog.
    QString press_save(const QString& name) {
        const QString path = flow.files.path(name);
        flow.dialogs->save_answers.push_back(path);
        QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
        return path;
    }
    // Saves as the user does and waits until the file is written (or given up).
    QString save(const QString& name) {
        const QString path = press_save(name);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !flow.app().save_waiting() && flow.app().files_in_progress() == 0; },
            60000));
        return path;
    }
    void process() {
        flow.process();
        ASSERT_TRUE(flow.wait_for_runs());
        ASSERT_EQ(flow.status(), en("status_full_ready"));
    }
    // What the command line writes for these images and settings.
    static RgbImage matched(const RgbImage& reference, const RgbImage& target,
                            const MatchParams& params) {
        return process_multicore(reference, target, params);
    }
    MatchParams shown() { return flow.settings().match_params(); }

    // Larger than the preview's working size, so a preview is never the full result.
    const RgbImage reference = test::veined_rgb(300, 400, 1);
    const RgbImage target = test::veined_rgb(1000, 1200, 2);
    Workflow flow;
};

class SavedIsSeenGated : public SavedIsSeen {
  protected:
    SavedIsSeenGated() : SavedIsSeen(Runs::gated) {}
};

TEST_F(SavedIsSeen, ANewReferenceAfterProcessIsWhatSaveWrites) {
    process();
    const RgbImage other = test::veined_rgb(360, 480, 9);
    flow.load_reference(other);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.images().res() == quick_preview_process(other, target, shown()));
    EXPECT_TRUE(flow.images().full_result_out_of_date(shown()));
    const QString path = save("new_reference.png");
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u2705 Saved: new_reference.png"));
    EXPECT_TRUE(decoded(path) == matched(other, target, shown()));
    // The panel shows what was written.
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted(decoded(path), flow.fitting_box()));
}

TEST_F(SavedIsSeen, ANewReferenceWithoutProcessIsWhatSaveWrites) {
    const RgbImage other = test::veined_rgb(360, 480, 9);
    flow.load_reference(other);
    ASSERT_TRUE(flow.wait_for_preview());
    const QString path = save("new_reference.png");
    EXPECT_TRUE(decoded(path) == matched(other, target, shown()));
}

TEST_F(SavedIsSeen, ASliderMovedAfterProcessIsWhatSaveWrites) {
    process();
    QTest::keyClick(flow.w().structure_slider, Qt::Key_Home);  // the user drags structure to 0
    ASSERT_EQ(flow.settings().structure_var.get(), 0.0);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_EQ(flow.status(), en("status_preview_ready"));
    EXPECT_TRUE(flow.images().res() == quick_preview_process(reference, target, shown()));
    const QString path = save("structure0.png");
    EXPECT_TRUE(decoded(path) == matched(reference, target, test::params("sRGB", 0.0, 0.0)));
}

TEST_F(SavedIsSeen, SaveBeforeProcessWritesTheFullResolution) {
    ASSERT_EQ(flow.images().res().cols(), 900);  // the preview is smaller
    const QString path = save("before_process.png");
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u2705 Saved: before_process.png"));
    EXPECT_EQ(decoded(path).cols(), 1200);
    EXPECT_EQ(decoded(path).rows(), 1000);
    EXPECT_TRUE(decoded(path) == matched(reference, target, shown()));
}

TEST_F(SavedIsSeen, ANewProfileIsPreviewedAndIsWhatSaveWrites) {
    process();
    pick(*flow.w().cs_combo, en("profile_prophoto"));
    ASSERT_TRUE(flow.app().preview_pending());
    ASSERT_TRUE(flow.wait_for_preview());
    const MatchParams prophoto = test::params("ProPhoto", 0.0, 2.0);
    EXPECT_TRUE(flow.images().res() == quick_preview_process(reference, target, prophoto));
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted(flow.images().res(), flow.fitting_box()));
    const QString path = save("prophoto.png");
    EXPECT_TRUE(decoded(path) == matched(reference, target, prophoto));
}

TEST_F(SavedIsSeen, ATypedExtensionChoosesTheFormatOfTheFile) {
    pick(*flow.w().format_combo, en("ext_jpg"));
    const QString path = save("texture.png");
    EXPECT_EQ(file_start(path, 4), std::string("\x89PNG"));
    EXPECT_TRUE(decoded(path) == matched(reference, target, shown()));
    pick(*flow.w().format_combo, en("ext_png"));
    const QString jpeg = save("texture.jpg");
    EXPECT_EQ(file_start(jpeg, 3), std::string("\xFF\xD8\xFF"));
}

TEST_F(SavedIsSeen, AHeldResultIsCurrentAgainWhenTheSettingsComeBack) {
    process();
    const RgbImage full = flow.images().full_res_result();
    QTest::keyClick(flow.w().grain_slider, Qt::Key_End);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted(flow.images().res(), flow.fitting_box()));
    QTest::keyClick(flow.w().grain_slider, Qt::Key_Home);  // back to 0, as it was made
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.images().full_result_current(shown()));
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted(full, flow.fitting_box()));
    press_save("again.png");
    EXPECT_FALSE(flow.app().save_waiting());  // written at once, with no run
    EXPECT_EQ(flow.app().runs_in_progress(), 0u);
    ASSERT_TRUE(flow.wait_for_files());
    EXPECT_TRUE(decoded(flow.files.path("again.png")) == full);
}

// Under the panels: the files' names and sizes, what the target panel shows and
// whether the full result held is out of date.
TEST_F(SavedIsSeen, TheCaptionsNameTheFilesAndSayWhatTheTargetPanelHolds) {
    const QString dot = QString::fromUtf8(" \u00B7 ");
    const QString x = QString::fromUtf8("\u00D7");
    const QString target_part = "image2.png" + dot + "1200" + x + "1000 px";
    EXPECT_EQ(flow.w().src_caption->text(), "image1.png" + dot + "400" + x + "300 px");
    EXPECT_EQ(flow.w().tgt_caption->text(), target_part + dot + "preview 900" + x + "750 px");
    process();
    EXPECT_EQ(flow.w().tgt_caption->text(),
              target_part + dot + "full resolution 1200" + x + "1000 px");
    QTest::keyClick(flow.w().grain_slider, Qt::Key_End);
    ASSERT_TRUE(flow.wait_for_preview());
    const QString stale = target_part + dot + "preview 900" + x + "750 px" + dot +
                          "full result 1200" + x + "1000 px out of date";
    EXPECT_EQ(flow.w().tgt_caption->text(), stale);
    flow.app()._toggle_language();
    EXPECT_EQ(flow.w().tgt_caption->text(), target_part + dot + QString::fromUtf8("превью 900") +
                                                x + "750 px" + dot +
                                                QString::fromUtf8("полный результат 1200") + x +
                                                QString::fromUtf8("1000 px устарел"));
    flow.app()._toggle_language();

    // A name longer than the caption is shown shortened in its middle, whole in the tooltip.
    const QString long_name = QString(120, 'n') + QStringLiteral(".png");
    flow.load_target_file(flow.files.png(long_name, test::veined_rgb(30, 40, 3)));
    ASSERT_TRUE(flow.wait_for_preview());  // a load's preview follows it at once
    ElidedLabel& caption = *flow.w().tgt_caption;
    const QString shown = "preview 40" + x + "30 px";
    EXPECT_EQ(caption.text(), long_name + dot + "40" + x + "30 px" + dot + shown);
    EXPECT_LT(caption.fontMetrics().horizontalAdvance(caption.shown_text()), caption.width() + 1);
    EXPECT_TRUE(caption.shown_text().contains(QChar(0x2026)));
    EXPECT_TRUE(caption.shown_text().endsWith(shown));
    EXPECT_EQ(caption.toolTip(), caption.text());

    QTest::mouseClick(flow.w().clear_btn, Qt::LeftButton);
    EXPECT_TRUE(flow.w().src_caption->text().isEmpty());
    EXPECT_TRUE(flow.w().tgt_caption->text().isEmpty());
}

TEST_F(SavedIsSeenGated, AChangeWhileTheSaveWaitsWritesNothingAndSaysWhy) {
    const QString path = press_save("stale.png");
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    EXPECT_TRUE(flow.app().save_waiting());
    QTest::keyClick(flow.w().grain_slider, Qt::Key_End);
    ASSERT_TRUE(flow.wait_for_preview());
    flow.gate.release(0);
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_FALSE(flow.app().save_waiting());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(flow.status(), en("status_not_saved"));
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
    // The run's result is held, out of date; the panel shows the preview of the settings shown.
    EXPECT_TRUE(flow.images().full_result_out_of_date(shown()));
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted(flow.images().res(), flow.fitting_box()));
}

TEST_F(SavedIsSeenGated, ATargetLoadedWhileTheSaveWaitsWritesNothing) {
    const QString path = press_save("stale.png");
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    // The new target's preview may follow the abandoned save before the run's end is seen
    // here, on a slow machine: every status line shown is kept.
    const auto said = std::make_shared<QStringList>();  // outlives the test: observers stay
    flow.shown->model.status.observe([said](const QString& text) { *said << text; });
    flow.load_target(test::veined_rgb(200, 200, 4));
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.gate.stopped(0));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(said->contains(en("status_not_saved"))) << said->join(" | ").toStdString();
    EXPECT_TRUE(flow.dialogs->errors.empty());
}

TEST_F(SavedIsSeenGated, ASaveDuringProcessWaitsForThatRun) {
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    const QString path = press_save("during.png");
    EXPECT_TRUE(flow.app().save_waiting());
    QTest::qWait(20);
    EXPECT_EQ(flow.gate.started(), 1u);  // no second run
    flow.gate.release(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !flow.app().save_waiting() && flow.app().files_in_progress() == 0; }, 60000));
    EXPECT_TRUE(decoded(path) == matched(reference, target, shown()));
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u2705 Saved: during.png"));
}

TEST_F(SavedIsSeenGated, ASaveWhoseRunFailsWritesNothingAndTheErrorStays) {
    const QString path = press_save("failed.png");
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    flow.gate.release(0, std::string("out of luck"));
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_FALSE(flow.app().save_waiting());
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_EQ(flow.dialogs->errors.size(), 1u);
    EXPECT_TRUE(
        flow.status().startsWith(QString::fromUtf8("\u274C Error: std::runtime_error: "
                                                   "out of luck")));
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
}

}  // namespace
}  // namespace lumarix
