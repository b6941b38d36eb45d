// The controls of how the match is made: strength, channels, method, colours out
// of gamut, and the statistics regions dragged on the panels.
#include <gtest/gtest.h>

#include <functional>

#include <QMouseEvent>
#include <QTest>

#include "app/texts/hint_texts.hpp"
#include "app/window/display_fit.hpp"
#include "matching/preview.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::pick;
using testing::rendered_pixel;
using testing::Workflow;

// A left-button drag on `panel` from `from` to `to`, as the window system delivers it.
void drag(QWidget& panel, QPoint from, QPoint to) {
    // sendEvent handles each event before it returns and takes no ownership, so the event can live
    // on the stack and the panel has reacted to one step before the next is sent.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), panel.mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &event);
    };
    // The first button is the one that caused the event, the second the buttons held after it: a
    // press has left in both, a move has no causing button but left still held, and a release
    // holds nothing.
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// QImage compares formats as well as pixels, so both sides of a comparison are first brought to
// one format.
QImage picture_of(const QLabel& panel) {
    return panel.pixmap().toImage().convertToFormat(QImage::Format_RGB888);
}

// Each test starts with both images loaded into a fresh window and the controls at their defaults.
// The images stay here unchanged, so that the expected previews can be computed from the same
// pixels the window was given.
class MatchControls : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(flow.load_both(reference, target)); }

    // The preview now shown is the engine's preview of the settings shown.
    void expect_preview_of_the_settings_shown() {
        // A failed ASSERT leaves only this helper, not the test that called it. Call it after the
        // change under test, since it waits for the preview and then reads the settings as they
        // are at that moment.
        ASSERT_TRUE(flow.wait_for_preview());
        EXPECT_EQ(flow.status(), en("status_preview_ready"));
        EXPECT_TRUE(flow.images().res() ==
                    quick_preview_process(reference, target, flow.settings().match_params()));
    }

    // Saturated, so that the match sends colours out of the profile and fitting shows.
    const RgbImage reference = test::make_rgb(360, 480, [](int y, int x) {
        // The first channel runs from 200 to 255, the second from 0 to 89 and the third from 20 to
        // 59, so no sum overflows a uchar.
        return cv::Vec3b(static_cast<uchar>(200 + x % 56), static_cast<uchar>(y % 90),
                         static_cast<uchar>(20 + (x + y) % 40));
    });
    const RgbImage target = test::veined_rgb(600, 800, 2);
    Workflow flow;
};

TEST_F(MatchControls, EachControlReachesTheMatchAndThePreviewAndLeavesTheFullResultOutOfDate) {
    ::testing::internal::CaptureStdout();
    // The full run is finished before any control is touched, so that there is a full result for
    // the changes below to put out of date. What it prints is captured and dropped.
    flow.process();
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    struct Case {
        const char* what;
        std::function<void()> use;  // as the user does
        std::function<bool(const MatchParams&)> reached;
    };
    MainWindowWidgets& w = flow.w();
    // The cases build on one another: nothing is reset between them, and each predicate checks
    // only the field its own control sets. The order matters, because every step must change the
    // picture visibly and the checks after the loop read the sum of all steps. A strength of 0%
    // therefore comes last. On the slider 40'000 stands for 40%, which reaches the match as 0.4.
    const Case cases[] = {
        {"strength 40%", [&] { w.strength_slider->setValue(40'000); },
         [](const MatchParams& p) { return p.strength == 0.4; }},
        {"lightness only", [&] { pick(*w.channels_combo, en("channels_lightness")); },
         [](const MatchParams& p) { return p.channels == MatchChannels::lightness; }},
        {"colour only", [&] { pick(*w.channels_combo, en("channels_colour")); },
         [](const MatchParams& p) { return p.channels == MatchChannels::colour; }},
        {"histogram", [&] { pick(*w.method_combo, en("method_histogram")); },
         [](const MatchParams& p) { return p.method == MatchMethod::histogram; }},
        {"linear", [&] { pick(*w.method_combo, en("method_linear")); },
         [](const MatchParams& p) { return p.method == MatchMethod::linear; }},
        {"fit", [&] { pick(*w.gamut_combo, en("gamut_fit")); },
         [](const MatchParams& p) { return p.gamut == GamutHandling::fit; }},
        {"strength 100%", [&] { QTest::keyClick(w.strength_slider, Qt::Key_End); },
         [](const MatchParams& p) { return p.strength == 1.0; }},
        {"strength 0%", [&] { QTest::keyClick(w.strength_slider, Qt::Key_Home); },
         [](const MatchParams& p) { return p.strength == 0.0; }},
    };
    // Holds the picture shown before the coming case, so each result is compared with its direct
    // predecessor and not with the first one.
    RgbImage before = flow.images().res();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.use();
        EXPECT_TRUE(c.reached(flow.settings().match_params()));
        // This has to be asked before the preview is waited for, as the waiting uses up the
        // pending preview.
        EXPECT_TRUE(flow.app().preview_pending());
        EXPECT_TRUE(flow.images().full_result_out_of_date(flow.settings().match_params()));
        expect_preview_of_the_settings_shown();
        EXPECT_FALSE(flow.images().res() == before) << "no visible change";
        before = flow.images().res();
    }
    EXPECT_EQ(w.strength_lbl->text(), QStringLiteral("0%"));
    EXPECT_EQ(w.method_combo->toolTip(),
              QString::fromStdString(lookup_text(HINTS, "en", "tip_method")));
    // The tip names the settings as the cases left them: 0% from the last one, and the channels,
    // method and gamut choices from the last case that touched each.
    EXPECT_TRUE(w.save_btn->toolTip().endsWith(
        QStringLiteral("strength 0%, Colour only, Linear (MKL), out of gamut: Fit.")))
        << w.save_btn->toolTip().toStdString();
    // The hint must follow the language within this call, as no events are processed before the
    // check.
    flow.app()._toggle_language();
    EXPECT_EQ(w.gamut_combo->toolTip(),
              QString::fromStdString(lookup_text(HINTS, "ru", "tip_gamut")));
}

TEST_F(MatchControls, ResetDefaultsRestoresThemAndTheRegions) {
    flow.w().strength_slider->setValue(25'000);
    pick(*flow.w().channels_combo, en("channels_colour"));
    pick(*flow.w().method_combo, en("method_histogram"));
    pick(*flow.w().gamut_combo, en("gamut_fit"));
    flow.settings().reference_region_var.set(PixelRect{10, 10, 50, 40});
    flow.settings().target_region_var.set(PixelRect{0, 0, 100, 100});
    // The preview of the changed settings is let through first, so that the one found pending
    // after the click can only come from the reset.
    ASSERT_TRUE(flow.wait_for_preview());

    QTest::mouseClick(flow.w().reset_btn, Qt::LeftButton);

    const MatchParams params = flow.settings().match_params();
    // The settings are held against a default-constructed MatchParams, and the widgets are then
    // checked one by one, because a setting can be restored while its control still shows the old
    // choice.
    EXPECT_TRUE(params == MatchParams{});
    EXPECT_NEAR(flow.w().strength_slider->position_value(), 100.0, 1e-9);
    EXPECT_EQ(flow.w().strength_lbl->text(), QStringLiteral("100%"));
    EXPECT_EQ(flow.w().channels_combo->currentText(), en("channels_all"));
    EXPECT_EQ(flow.w().method_combo->currentText(), en("method_mean"));
    EXPECT_EQ(flow.w().gamut_combo->currentText(), en("gamut_clip"));
    EXPECT_TRUE(flow.w().src_panel->region_rect().isEmpty());
    EXPECT_TRUE(flow.w().tgt_panel->region_rect().isEmpty());
    EXPECT_TRUE(flow.app().preview_pending());
    expect_preview_of_the_settings_shown();
}

// A rectangle on a panel covers the image pixels any part of which lies under it.
TEST(RegionMapping, APanelRectangleGivesThePixelsUnderIt) {
    // One panel pixel covers 800 / 400 = 2 image pixels each way, counted from the picture's
    // corner at (100, 50).
    const QRect shown(100, 50, 400, 300);  // an 800 x 600 image at half its size
    const QSize image(800, 600);
    struct Case {
        QRect on_panel;
        std::optional<PixelRect> region;
    };
    // QRect built from two points includes both. The first case thus spans 100 x 100 panel pixels
    // starting 50 in from the picture's corner, which gives position 50 * 2 = 100 and size 100 * 2
    // = 200. In the third, only columns 450 to 499 and rows 300 to 349 lie on the picture, so 50
    // panel pixels become 100 at (700, 500).
    const Case cases[] = {
        {QRect(QPoint(150, 100), QPoint(249, 199)), PixelRect{100, 100, 200, 200}},
        {QRect(QPoint(0, 0), QPoint(119, 69)), PixelRect{0, 0, 40, 40}},  // clipped to it
        {QRect(QPoint(450, 300), QPoint(900, 900)), PixelRect{700, 500, 100, 100}},
        {QRect(QPoint(100, 50), QPoint(100, 50)), PixelRect{0, 0, 2, 2}},  // one panel pixel
        {QRect(QPoint(0, 0), QPoint(99, 49)), std::nullopt},               // beside the picture
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image_region_of(c.on_panel, shown, image), c.region)
            << c.on_panel.x() << "," << c.on_panel.y();
    }
    // A picture stretched along one side: each side has its own scale.
    EXPECT_EQ(image_region_of(QRect(10, 10, 50, 20), QRect(0, 0, 100, 100), {1000, 20}),
              (PixelRect{100, 2, 500, 4}));
    // And back onto the panel.
    EXPECT_EQ(panel_rect_of({100, 100, 200, 200}, shown, image),
              QRect(QPoint(150, 100), QPoint(249, 199)));
}

// The first pass leaves its region in place while the second drags on the other panel, which is
// why both are expected in the parameters after the loop.
TEST_F(MatchControls, DraggingOnEachPanelChoosesItsImagesRegionDrawnOverIt) {
    struct Case {
        const char* what;
        ImagePanel* panel;
        const RgbImage* image;
        Observable<std::optional<PixelRect>>* region;
    };
    for (const Case& c :
         {Case{"reference", flow.w().src_panel, &reference, &flow.settings().reference_region_var},
          Case{"target", flow.w().tgt_panel, &target, &flow.settings().target_region_var}}) {
        SCOPED_TRACE(c.what);
        // The picture need not fill its panel, so the drag points are derived from where it is
        // actually shown, in panel coordinates.
        const QRect shown = c.panel->picture_rect();
        ASSERT_FALSE(shown.isEmpty());
        // From a quarter of the picture to its middle.
        const QPoint from = shown.topLeft() + QPoint(shown.width() / 4, shown.height() / 4);
        const QPoint to = shown.center();
        // The target is dragged from the middle back up to the quarter point, yet both directions
        // are checked against the same rectangle from upper left to lower right, so the panel has
        // to put the corners in order.
        if (c.panel == flow.w().tgt_panel) {
            drag(*c.panel, to, from);  // either way
        } else {
            drag(*c.panel, from, to);
        }
        const std::optional<PixelRect> chosen = c.region->get();
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen,
                  image_region_of(QRect(from, to), shown, {c.image->cols(), c.image->rows()}));
        // About the second quarter of the image each way.
        const double step = static_cast<double>(c.image->cols()) / shown.width() + 1;
        // The tolerance is the image pixels under one panel pixel, plus one: an 800-pixel width
        // shown 400 wide would give 3. The far edges get twice that, since they add the rounding
        // of the position to that of the size. The scale is taken from the width and serves the
        // rows too, as the picture keeps its proportions.
        EXPECT_NEAR(chosen->x, c.image->cols() / 4.0, step);
        EXPECT_NEAR(chosen->y, c.image->rows() / 4.0, step);
        EXPECT_NEAR(chosen->x + chosen->width, c.image->cols() / 2.0, 2 * step);
        EXPECT_NEAR(chosen->y + chosen->height, c.image->rows() / 2.0, 2 * step);
        expect_preview_of_the_settings_shown();
        // The rectangle is drawn where it was dragged.
        const QRect drawn = c.panel->region_rect();
        // The region was widened to whole image pixels and mapped back, so its edges may differ by
        // a panel pixel from the points dragged.
        EXPECT_NEAR(drawn.left(), from.x(), 1);
        EXPECT_NEAR(drawn.bottom(), to.y(), 1);
        // Samples one pixel inside the left edge at half height, where the side of the drawn
        // rectangle is expected and its corners are far away.
        EXPECT_EQ(rendered_pixel(*c.panel, {drawn.left() + 1, (drawn.top() + drawn.bottom()) / 2}),
                  QColor("#0078d7"));
    }
    const MatchParams params = flow.settings().match_params();
    EXPECT_TRUE(params.reference_area.region && params.target_area.region);
    EXPECT_TRUE(
        flow.w().save_btn->toolTip().contains(QStringLiteral("reference statistics from ")));
}

TEST_F(MatchControls, ARightClickClearsItsPanelsRegionAndEscClearsBoth) {
    flow.settings().reference_region_var.set(PixelRect{40, 30, 100, 80});
    flow.settings().target_region_var.set(PixelRect{100, 100, 200, 150});
    // The regions were written straight into the settings, so the handler is called by hand to
    // schedule a preview that uses them.
    flow.app()._on_slider_change();
    expect_preview_of_the_settings_shown();
    ASSERT_FALSE(flow.w().src_panel->region_rect().isEmpty());

    QTest::mouseClick(flow.w().src_panel, Qt::RightButton);
    EXPECT_FALSE(flow.settings().reference_region_var.get().has_value());
    EXPECT_TRUE(flow.settings().target_region_var.get().has_value());
    EXPECT_TRUE(flow.w().src_panel->region_rect().isEmpty());
    EXPECT_TRUE(flow.app().preview_pending());
    expect_preview_of_the_settings_shown();

    QMainWindow& window = *flow.shown->window;
    // Qt matches a window's shortcuts only while that window is active, so the key is not sent
    // before activation is confirmed.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(flow.settings().target_region_var.get().has_value());
    EXPECT_TRUE(flow.w().tgt_panel->region_rect().isEmpty());
    expect_preview_of_the_settings_shown();
    // No other control was touched in this test, so without regions the preview must equal that of
    // the defaults.
    EXPECT_TRUE(flow.images().res() == quick_preview_process(reference, target, MatchParams{}));

    // A new image's region is its own: a load takes the old one away.
    flow.settings().reference_region_var.set(PixelRect{0, 0, 10, 10});
    // The old 10 x 10 region would fit inside the new 100 x 100 image, so it can only disappear
    // because of the load itself, not for lying outside.
    flow.load_reference(test::veined_rgb(100, 100, 5));
    EXPECT_FALSE(flow.settings().reference_region_var.get().has_value());
}

TEST_F(MatchControls, APressWithoutMovingStillComparesAndADragDoesNot) {
    ImagePanel& panel = *flow.w().tgt_panel;
    // Taken before any press, as the picture the panel has to return to.
    const QImage preview = picture_of(panel);
    const QPoint middle = panel.picture_rect().center();
    QTest::mousePress(&panel, Qt::LeftButton, {}, middle);
    EXPECT_NE(picture_of(panel), preview);  // the target as loaded
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, middle);
    EXPECT_EQ(picture_of(panel), preview);
    // Starts at the same point as the press above, so only the movement tells the two gestures
    // apart.
    drag(panel, middle, middle + QPoint(40, 30));
    ASSERT_TRUE(flow.settings().target_region_var.get().has_value());
    // Nothing waits for a preview between the drag and this check, so the picture is still the
    // earlier preview and not yet one made with the new region.
    EXPECT_EQ(picture_of(panel), preview);  // back from comparing once the drag began
}

}  // namespace
}  // namespace lumarix
