/*
 * These tests click the tileable check box in a running window and compare the images it leads to
 * with those from the matching functions called directly with the same parameters. The fixture
 * loads both images and waits for their first preview, so every test starts with a finished
 * preview and none pending. Previews follow a click through the event loop, while full runs are
 * held at a gate in the derived fixture, so that a setting can change in the middle of a run.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "app/texts/texts.hpp"
#include "app/toolkit/settings_grid.hpp"
#include "matching/full_resolution.hpp"
#include "matching/preview.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::Runs;
using testing::Workflow;

class Tileable : public ::testing::Test {
  protected:
    explicit Tileable(Runs runs = Runs::real) : flow(runs) {}
    // A fatal failure in SetUp keeps the test body from running, so no test works on images that
    // were not loaded.
    void SetUp() override { ASSERT_TRUE(flow.load_both(reference, target)); }
    QCheckBox& box() { return *flow.w().tileable_check; }

    const RgbImage reference = test::veined_rgb(200, 300, 1);
    const RgbImage target = test::veined_rgb(240, 320, 2);
    Workflow flow;
};

// Full runs wait at flow.gate until the test releases them, which fixes the order of the start of
// the run and the later clicks.
class TileableRun : public Tileable {
  protected:
    TileableRun() : Tileable(Runs::gated) {}
};

TEST_F(Tileable, StartsOffInAFreeCellAndReadsInBothLanguages) {
    EXPECT_FALSE(box().isChecked());
    EXPECT_FALSE(flow.settings().tileable_var.get());
    EXPECT_EQ(box().text(), QStringLiteral("Tileable edges"));
    auto* grid =
        flow.shown->window->findChild<QWidget*>("settings_frame")->findChild<SettingsGrid*>();
    ASSERT_NE(grid, nullptr);
    // cell_of finds the check box whether it sits in the grid directly or inside a margin box.
    const std::optional<GridCell> cell = testing::cell_of(*grid, box());
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(cell->row, 1);
    EXPECT_EQ(cell->column, 11);
    flow.app()._toggle_language();
    // The Russian wording is taken from the text table, so this checks that the box follows the
    // language, not how the translation reads.
    EXPECT_EQ(box().text(), QString::fromStdString(lookup_text(LANG, "ru", "tileable")));
    flow.app()._toggle_language();
    EXPECT_EQ(box().text(), QStringLiteral("Tileable edges"));
}

TEST_F(Tileable, ToggledByTheUserItSchedulesAPreviewWithWrappedEdges) {
    QTest::mouseClick(&box(), Qt::LeftButton);
    EXPECT_TRUE(box().isChecked());
    EXPECT_TRUE(flow.settings().tileable_var.get());
    ASSERT_TRUE(flow.app().preview_pending());
    ASSERT_TRUE(flow.wait_for_preview());
    // Only the check box has been touched, so the other parameters here have to match the settings
    // the window starts with.
    const RgbImage wrapped = quick_preview_process(
        reference, target, test::params("sRGB", 0.0, 2.0, EdgeMode::wrapped), 900, 3);
    EXPECT_TRUE(flow.images().res() == wrapped);
    const RgbImage mirrored =
        quick_preview_process(reference, target, test::params("sRGB", 0.0, 2.0), 900, 3);
    // Without this, the equality above would also hold if both edge modes gave the same image and
    // the check box had no effect.
    EXPECT_FALSE(wrapped == mirrored);

    flow.settings().tileable_var.set(false);  // from code: nothing is scheduled
    EXPECT_FALSE(box().isChecked());
    EXPECT_FALSE(flow.app().preview_pending());
    flow.settings().tileable_var.set(true);
    // The box was ticked from code, which schedules nothing, so a preview that follows can only
    // come from the reset. Had the reset scheduled none, the wait would return at once and the
    // wrapped image would still be there.
    QTest::mouseClick(flow.w().reset_btn, Qt::LeftButton);
    EXPECT_FALSE(box().isChecked());
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.images().res() == mirrored);
}

TEST_F(TileableRun, AFullRunKeepsTheEdgesItStartedWithAndIsOutOfDateWhenTheyChanged) {
    QTest::mouseClick(&box(), Qt::LeftButton);
    flow.process();
    // The run must have started with the box ticked before the next click unticks it; otherwise
    // the test would not show which setting the run keeps.
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    QTest::mouseClick(&box(), Qt::LeftButton);  // off again while the run goes on
    flow.gate.release(0);
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::CaptureStdout();
    // Computed between the two capture calls, so that anything the direct run prints stays out of
    // the test's output.
    const RgbImage expected =
        process_multicore(reference, target, test::params("sRGB", 0.0, 2.0, EdgeMode::wrapped), 4);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(flow.images().full_res_result() == expected);
    ASSERT_TRUE(flow.images().full_result_origin().has_value());
    EXPECT_EQ(flow.images().full_result_origin()->params.edges, EdgeMode::wrapped);
    EXPECT_EQ(flow.status(), en("status_full_stale"));
    // The result was made with wrapped edges while the settings now say otherwise, so it counts as
    // out of date although the run has only just finished.
    EXPECT_TRUE(flow.images().full_result_out_of_date(flow.settings().match_params()));
    // The save would make the mirrored result first; the tooltip names the edges shown.
    const QString tip = flow.w().save_btn->toolTip();
    EXPECT_FALSE(tip.contains(QStringLiteral("Tileable edges"))) << tip.toStdString();
    QTest::mouseClick(&box(), Qt::LeftButton);  // on again: the held result is current
    // Ticking the box brings the settings back to those recorded with the result, so the tooltip
    // names the edges again without a new run.
    EXPECT_TRUE(flow.w().save_btn->toolTip().endsWith(QStringLiteral(", Tileable edges.")))
        << flow.w().save_btn->toolTip().toStdString();
}

}  // namespace
}  // namespace lumarix
