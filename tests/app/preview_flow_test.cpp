/*
 * Follows a preview from the change that asks for it to the picture and status it leaves.
 * `PreviewSchedule` is tested alone first, with a counter in place of the preview, for its delay,
 * its immediate form and its cancelling. The window tests then start from a finished preview,
 * change an image or a control, wait, and compare `res()` with `quick_preview_process` called
 * directly on the same images and settings. The last test covers a preview that cannot be made
 * while a full run of the same images can.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include <QTest>

#include "app/session/preview_schedule.hpp"
#include "app/window/display_fit.hpp"
#include "matching/preview.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::pick;
using testing::Workflow;

// Five requests in a row must end in one call, since a new request replaces the one still waiting.
// The later waits of 60 ms are twice the 30 ms delay, long enough for an unwanted second call to
// show in the count.
TEST(PreviewSchedule, ChangesCloserThanTheDelayGiveOnePreviewAfterTheLast) {
    int due = 0;
    PreviewSchedule schedule([&] { ++due; }, 30);
    for (int i = 0; i < 5; ++i) schedule.schedule();
    EXPECT_TRUE(schedule.pending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return due > 0; }, 10000));
    QTest::qWait(60);
    EXPECT_EQ(due, 1);
    EXPECT_FALSE(schedule.pending());
    schedule.schedule();
    // Cancelling drops the waiting request, so the count stays at 1 from the first part.
    schedule.cancel();
    QTest::qWait(60);
    EXPECT_EQ(due, 1);
}

// The delay is 10 seconds, so a call seen after one turn of the event loop can only come from
// `schedule_now`.
TEST(PreviewSchedule, APreviewDueNowRunsOnTheNextTurnOfTheEventLoop) {
    struct Case {
        bool now;
        int due_after_one_turn;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.now ? "now" : "after the delay");
        int due = 0;
        PreviewSchedule schedule([&] { ++due; }, 10000);
        schedule.schedule();  // a slider change just before is overtaken
        if (c.now) {
            schedule.schedule_now();
        } else {
            schedule.schedule();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(due, c.due_after_one_turn);
        // A request is pending exactly as long as it has not run: with `now` the count is 1 and
        // nothing waits, without it the count is 0 and the request still waits.
        EXPECT_EQ(schedule.pending(), c.due_after_one_turn == 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(due, c.due_after_one_turn);  // once
    }
}

class PreviewFlow : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on both images
    // and a finished preview.
    void SetUp() override {
        ASSERT_TRUE(flow.load_both(reference, target));
        ASSERT_EQ(flow.status(), en("status_preview_ready"));
    }

    // Every status line shown from now on.
    std::vector<QString>& statuses() {
        // The caller gets a reference to `seen` itself, so lines recorded after this call appear
        // in it too.
        flow.shown->model.status.observe([this](const QString& s) { seen.push_back(s); });
        return seen;
    }

    // Both images are wider than the 900-pixel preview (1300 and 1200 columns), so previews of
    // them really are scaled down.
    const RgbImage reference = test::veined_rgb(700, 1300, 1);
    const RgbImage target = test::veined_rgb(1000, 1200, 2);
    Workflow flow;
    std::vector<QString> seen;
};

TEST_F(PreviewFlow, ATargetLoadShowsThePreviewOfTheWorkingSize) {
    EXPECT_TRUE(flow.images().res() ==
                quick_preview_process(reference, target, test::params("sRGB", 0.0, 2.0), 900));
    EXPECT_EQ(flow.images().res().cols(), 900);
    // The target of 1200 x 1000 becomes 900 x 750, since 1000 * 900 / 1200 = 750; the panel then
    // fits that size into its box.
    EXPECT_EQ(flow.w().tgt_panel->pixmap().size(), displayed_size({900, 750}, flow.fitting_box()));
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
}

TEST_F(PreviewFlow, TenChangesFiftyMillisecondsApartGiveOnePreviewWithTheLastValue) {
    std::vector<QString>& shown = statuses();
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    Clock::duration longest_gap{};
    for (int i = 0; i < 10; ++i) {
        if (i > 0) QTest::qWait(50);
        QTest::keyClick(flow.w().grain_slider, Qt::Key_Right);  // the user moves grain
        // Measures the real time between changes, handling of the key included, because a wait of
        // 50 ms can last longer on a busy machine.
        longest_gap = std::max(longest_gap, Clock::now() - last);
        last = Clock::now();
    }
    // A gap as long as the delay lets a preview run between two changes, quite correctly. The test
    // is then skipped instead of failed, with 5 ms kept as a margin.
    if (longest_gap >= std::chrono::milliseconds(kPreviewDelayMs - 5)) {
        GTEST_SKIP() << "the machine stalled between two changes; the scenario did not happen";
    }
    ASSERT_TRUE(flow.wait_for_preview());
    const double grain = flow.settings().grain_var.get();
    // Ten key presses take grain from 0.0 to 0.4, or 0.04 each on average.
    ASSERT_NEAR(grain, 0.4, 1e-9);
    std::vector<QString> previews;
    for (const QString& s : shown) {
        // The status also reports the finished preview, so only the lines that announce one are
        // counted.
        if (s.startsWith(QString::fromUtf8("\u23F3 Preview"))) previews.push_back(s);
    }
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0], QString::fromUtf8("\u23F3 Preview... Grain: %1 | Structure: 2.0")
                               .arg(QString::number(grain, 'f', 1)));
    EXPECT_TRUE(flow.images().res() ==
                quick_preview_process(reference, target, test::params("sRGB", grain, 2.0), 900));
    EXPECT_EQ(shown.back(), en("status_preview_ready"));
}

TEST_F(PreviewFlow, TheStatusRoundsTheStrengthsWhileThePreviewUsesThemAsTheyAre) {
    std::vector<QString>& shown = statuses();
    // 1.37 is shown as 1.4 but must reach the matching unrounded; a preview made with 1.4 would
    // fail the comparison below.
    flow.settings().grain_var.set(1.37);
    pick(*flow.w().cs_combo, en("profile_prophoto"));
    EXPECT_TRUE(flow.app().preview_pending());  // a profile choice changes the result
    ASSERT_TRUE(flow.wait_for_preview());
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], QString::fromUtf8("\u23F3 Preview... Grain: 1.4 | Structure: 2.0"));
    EXPECT_TRUE(flow.images().res() ==
                quick_preview_process(reference, target, test::params("ProPhoto", 1.37, 2.0), 900));
}

TEST_F(PreviewFlow, ANewReferenceSchedulesItsPreview) {
    const RgbImage other = test::veined_rgb(300, 300, 9);
    flow.load_reference(other);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_EQ(flow.status(), en("status_preview_ready"));
    EXPECT_TRUE(flow.images().res() ==
                quick_preview_process(other, target, test::params("sRGB", 0.0, 2.0), 900));
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
}

TEST_F(PreviewFlow, ANewlyLoadedImageHasItsPreviewWithoutTheDelayOfSliderChanges) {
    // The loop variable hides the fixture's `reference` image. The second pass keeps the reference
    // loaded in the first, which is why the expected preview is made from the images now held.
    for (const bool reference : {true, false}) {
        SCOPED_TRACE(reference ? "reference" : "target");
        const RgbImage other = test::veined_rgb(400, 500, reference ? 7 : 8);
        if (reference) {
            flow.load_reference(other);
        } else {
            flow.load_target(other);
        }
        QCoreApplication::processEvents();  // one turn, far shorter than the delay
        EXPECT_FALSE(flow.app().preview_pending());
        EXPECT_TRUE(flow.images().res() ==
                    quick_preview_process(flow.images().src(), flow.images().tgt(),
                                          test::params("sRGB", 0.0, 2.0), 900));
    }
    // A slider still waits for the end of its run of changes.
    QTest::keyClick(flow.w().grain_slider, Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_TRUE(flow.app().preview_pending());
}

// The target is 2000 wide and 2 high. At 900 wide its height would be 2 * 900 / 2000 = 0.9, which
// counts as 0 pixels, so the preview is refused.
TEST(PreviewFailure, ShowsTheCutMessageAndDisablesSaveEvenWithAFullResult) {
    Workflow flow;
    flow.load_reference(test::veined_rgb(50, 50, 1));
    flow.load_target(test::veined_rgb(2, 2000, 2));  // too elongated to preview at 900
    ASSERT_TRUE(flow.wait_for_preview());
    const QString message = QStringLiteral(
        "a 2000 x 2 target is too elongated for a 900-pixel preview: its shorter side would be 0 "
        "pixels");
    // Makes sure the message is long enough for the cut to 80 characters to be tested at all.
    ASSERT_GT(message.size(), 80);
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u274C Preview error: ") + message.left(80));
    EXPECT_FALSE(flow.w().save_btn->isEnabled());
    EXPECT_TRUE(flow.images().res().empty());

    flow.process();  // the full run has no such limit
    ASSERT_TRUE(flow.wait_for_runs());
    ASSERT_EQ(flow.status(), en("status_full_ready"));
    ASSERT_TRUE(flow.w().save_btn->isEnabled());
    // Kept to show that the failing preview below leaves the full result's picture on the panel.
    const QImage full_shown = flow.w().tgt_panel->pixmap().toImage();
    // Asks for a new preview as a slider would, with the settings unchanged, so it fails for the
    // same reason as before.
    flow.app()._on_slider_change();
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.status().startsWith(QString::fromUtf8("\u274C Preview error: ")));
    // Save follows the latest preview: it goes off although the full result is still held.
    EXPECT_FALSE(flow.w().save_btn->isEnabled());
    EXPECT_FALSE(flow.images().full_res_result().empty());
    EXPECT_EQ(flow.w().tgt_panel->pixmap().toImage(), full_shown);
}

}  // namespace
}  // namespace lumarix
