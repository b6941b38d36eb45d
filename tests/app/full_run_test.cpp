/*
 * Tests full-resolution runs from the press of the process button to the shown result, the held
 * result or the error box. Most tests use gated runs: each run waits after starting until the test
 * releases it by its index, which makes overlaps and interruptions repeatable. The flow object
 * drives the application, and finished images are compared with what the matching pipeline gives
 * when called directly. The rules checked are that results for replaced or cleared images are
 * dropped, that a later run beats an earlier one, and that closing stops the work.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/texts/texts.hpp"
#include "app/window/display_fit.hpp"
#include "matching/full_resolution.hpp"
#include "parallel/thread_limits.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::Runs;
using testing::Workflow;

// Built from the machine's processor count, so the expected status is right on any computer. The
// text is English and does not fit after a language switch.
const QString kRunningText =
    QStringLiteral("\u23F3 Full processing on %1 cores...").arg(logical_processor_count());

class FullRun : public ::testing::Test {
  protected:
    // Gated by default; a derived fixture passes the other mode to let the runs go straight
    // through.
    explicit FullRun(Runs runs = Runs::gated) : flow(runs) {}

    // A fatal failure here makes GoogleTest skip the test body, so no test runs without both
    // images loaded.
    void SetUp() override { ASSERT_TRUE(flow.load_both(reference, target)); }

    // Computes the reference result outside the application. An empty `of` stands for the
    // fixture's target, and the grain must equal the one the test has set, or the images differ.
    RgbImage expected(double grain = 0.0, const RgbImage& of = RgbImage()) const {
        return process_multicore(reference, of.empty() ? target : of,
                                 test::params("sRGB", grain, 2.0));
    }

    const RgbImage reference = test::veined_rgb(300, 400, 1);
    const RgbImage target = test::veined_rgb(500, 380, 2);
    Workflow flow;
};

class RealFullRun : public FullRun {
  protected:
    RealFullRun() : FullRun(Runs::real) {}
};

// Runs without a gate, so this covers the whole way: button disabled, status while running, result
// stored and shown, buttons enabled again.
TEST_F(RealFullRun, ACompletedRunIsShownAndBecomesWhatSaveWrites) {
    flow.settings().grain_var.set(1.5);
    ::testing::internal::CaptureStdout();
    flow.process();
    EXPECT_FALSE(flow.w().proc_btn->isEnabled());
    EXPECT_EQ(flow.status(), kRunningText);
    ASSERT_TRUE(flow.wait_for_runs());
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("CPU cores: "), std::string::npos) << console;

    EXPECT_TRUE(flow.images().full_res_result() == expected(1.5));
    EXPECT_EQ(flow.status(), en("status_full_ready"));
    EXPECT_TRUE(flow.w().proc_btn->isEnabled());
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
    // The panel shows a reduced picture while the stored result keeps full size, so just the
    // displayed size is compared here.
    EXPECT_EQ(flow.w().tgt_panel->pixmap().size(),
              displayed_size({target.cols(), target.rows()}, flow.fitting_box()));
    EXPECT_TRUE(flow.dialogs->errors.empty());
}

TEST_F(FullRun, AFailureShowsTheErrorBoxFirstAndThenTheButtonAndStatus) {
    const RgbImage preview = flow.images().res();
    QString status_while_open;
    bool process_enabled_while_open = true;
    // Runs while the error box is open and records the state at that moment, since afterwards the
    // button and status have already changed.
    flow.dialogs->while_error_open = [&] {
        status_while_open = flow.status();
        process_enabled_while_open = flow.w().proc_btn->isEnabled();
    };
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    // Releasing with a text makes run 0 fail with that text. It is 120 characters long so that the
    // status has to cut it.
    flow.gate.release(0, std::string(120, 'x'));
    ASSERT_TRUE(flow.wait_for_runs());

    ASSERT_EQ(flow.dialogs->errors.size(), 1u);
    const auto& box = flow.dialogs->errors[0];
    EXPECT_EQ(box.title, QStringLiteral("Error"));
    const QString summary = QStringLiteral("std::runtime_error: ") + QString(120, 'x');
    EXPECT_TRUE(box.message.startsWith(summary + "\n\nCaught at:\n")) << box.message.toStdString();
    EXPECT_EQ(status_while_open, kRunningText);
    EXPECT_FALSE(process_enabled_while_open);
    EXPECT_TRUE(flow.w().proc_btn->isEnabled());
    // The status keeps the first 100 characters of the summary: 20 for the type name, colon and
    // space, then 80 of the 120 x's. The box above shows them all.
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u274C Error: ") + summary.left(100));
    EXPECT_TRUE(flow.images().full_res_result().empty());
    EXPECT_TRUE(flow.images().res() == preview);
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
}

// The first run belongs to a target that is no longer loaded, so its end must change neither
// picture nor status and must raise no error.
TEST_F(FullRun, ATargetLoadedDuringARunIsNotReplacedByTheRunsResult) {
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    const RgbImage newer = test::veined_rgb(320, 240, 5);
    flow.load_target(newer);
    EXPECT_TRUE(flow.w().proc_btn->isEnabled());  // the readiness rule
    // The preview of the new target has to be finished before the snapshot below, or its arrival
    // would look like a change made by the old run.
    ASSERT_TRUE(flow.wait_for_preview());
    const QImage shown = flow.w().tgt_panel->pixmap().toImage();
    const QString status = flow.status();
    // The run was told to stop: its result can never be shown.
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.gate.stopped(0));
    EXPECT_TRUE(flow.images().full_res_result().empty());
    EXPECT_EQ(flow.w().tgt_panel->pixmap().toImage(), shown);
    EXPECT_EQ(flow.status(), status);
    EXPECT_TRUE(flow.dialogs->errors.empty());

    flow.process();  // a run of the new target is shown
    // Starts are counted over the whole test while releases go by index from zero, so the second
    // run is awaited as 2 and released as 1.
    ASSERT_TRUE(flow.gate.wait_for_started(2));
    flow.gate.release(1);
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.images().full_res_result() == expected(0.0, newer));
}

TEST_F(FullRun, ClearAllDuringARunLeavesEverythingClear) {
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    // Clears through the real button, so the stop request has to come from the ordinary clear
    // action.
    QTest::mouseClick(flow.w().clear_btn, Qt::LeftButton);
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.gate.stopped(0));
    EXPECT_TRUE(flow.images().full_res_result().empty());
    EXPECT_TRUE(flow.w().tgt_panel->pixmap().isNull());
    EXPECT_FALSE(flow.w().proc_btn->isEnabled());
    EXPECT_FALSE(flow.w().save_btn->isEnabled());
    EXPECT_EQ(flow.status(), en("status_cleared"));
    EXPECT_TRUE(flow.dialogs->errors.empty());
}

// Both runs are in flight at once, and the later one is let finish first. Its result must survive
// the end of the earlier one.
TEST_F(FullRun, OfTwoOverlappingRunsTheLaterStartedOneWinsWhicheverEndsFirst) {
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    flow.settings().grain_var.set(2.5);   // a second run with other settings
    // The button is disabled while a run is going, so it has to be enabled by hand before a second
    // run can start.
    flow.w().proc_btn->setEnabled(true);  // as a reference load would
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(2));

    flow.gate.release(1);
    // Waits for a result and not for all runs, because run 0 is still held at the gate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.images().full_res_result().empty(); }, 60000));
    const RgbImage later = flow.images().full_res_result();
    EXPECT_TRUE(later == expected(2.5));
    EXPECT_EQ(flow.status(), en("status_full_ready"));

    // The earlier run was told to stop; releasing it now changes nothing either.
    flow.gate.release(0);
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.images().full_res_result() == later);
    EXPECT_EQ(flow.status(), en("status_full_ready"));
    EXPECT_TRUE(flow.dialogs->errors.empty());
}

// The reverse order: the earlier result is complete and matches its own settings, but the settings
// have since changed, so it is stored without being shown.
TEST_F(FullRun, AnEarlierRunEndingFirstIsHeldOutOfDateAndTheLaterOneStillFollows) {
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    const QImage preview_shown = flow.w().tgt_panel->pixmap().toImage();
    flow.settings().grain_var.set(2.5);
    flow.w().proc_btn->setEnabled(true);
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(2));
    flow.gate.release(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.images().full_res_result().empty(); }, 60000));
    EXPECT_TRUE(flow.images().full_res_result() == expected(0.0));
    // Made with grain 0 while 2.5 is shown: held, not shown.
    EXPECT_EQ(flow.status(), en("status_full_stale"));
    EXPECT_EQ(flow.w().tgt_panel->pixmap().toImage(), preview_shown);
    // Storing the earlier result must not cancel the later run, which is still to deliver the one
    // that counts.
    EXPECT_FALSE(flow.gate.stopped(1));
    flow.gate.release(1);
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.images().full_res_result() == expected(2.5));
    EXPECT_EQ(flow.status(), en("status_full_ready"));
    EXPECT_EQ(flow.w().tgt_panel->pixmap().size(),
              displayed_size({target.cols(), target.rows()}, flow.fitting_box()));
}

// The run starts in English and ends in Russian, so its notice must look up the text at the end
// and not at the start.
TEST_F(FullRun, ALanguageSwitchDuringARunLeavesItAloneAndItsNoticeSpeaksTheNewLanguage) {
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    flow.app()._toggle_language();
    flow.gate.release(0);
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.images().full_res_result() == expected());
    EXPECT_EQ(flow.status(), QString::fromStdString(lookup_text(LANG, "ru", "status_full_ready")));
}

TEST_F(FullRun, ClosingTheWindowDuringARunStopsItAndShowsNothing) {
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    flow.shown->window->close();
    flow.shown.reset();  // what the end of the event loop does to the application
    // Resetting the application has already stopped the run, with the gate never released.
    EXPECT_TRUE(flow.gate.stopped(0));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();  // no notice arrives
}

TEST(FullRunClosing, TheRealPipelineStopsToo) {
    Workflow flow(Runs::gated);
    flow.load_reference(test::veined_rgb(200, 200, 1));
    // A large target keeps the pipeline busy long enough for the close to arrive while it is
    // working.
    flow.load_target(test::veined_rgb(3000, 2500, 2));
    ::testing::internal::CaptureStdout();
    flow.process();
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    // From here the stop request has to be noticed by the pipeline itself, not by the gate as in
    // the test above.
    flow.gate.release(0);  // on into the real pipeline, which would take seconds to finish
    flow.shown->window->close();
    flow.shown.reset();  // returns once the run has stopped
    ::testing::internal::GetCapturedStdout();
    // The pipeline itself ended on the stop request, without an image.
    EXPECT_TRUE(flow.gate.stopped(0));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();  // no notice arrives
}

}  // namespace
}  // namespace lumarix
