/*
 * Checks how ViewTransform places an image in a panel, through its zoom, its fitted flag and the
 * picture's rectangle in panel pixels. The tests set an image with its panel and fit rectangle,
 * apply zooms, pans or size changes, then compare the result with hand-worked geometry. Mapping
 * between panel and image is tested in both directions, and a view's relative state is handed to a
 * second view to check linking.
 */
#include <functional>

#include <gtest/gtest.h>

#include "app/window/view_transform.hpp"

namespace lumarix {
namespace {

// A 48-megapixel texture in a panel of 670 x 590, fitted as the display fit does.
constexpr QSize kLarge{8000, 6000};
constexpr QSize kPanel{670, 590};
// The fit's zoom is 616 / 8000 = 462 / 6000 = 0.077, and its margins centre it: (670 - 616) / 2 =
// 27 and (590 - 462) / 2 = 64.
constexpr QRect kLargeFit{27, 64, 616, 462};
const QPointF kCentre{335, 295};

ViewTransform large_view() {
    ViewTransform view;
    view.set_image(kLarge, kPanel, kLargeFit);
    return view;
}

TEST(ViewTransform, ZoomPanAndClampingTable) {
    // Zoom is panel pixels per image pixel. Expected corners follow from the anchor: at 100% about
    // the centre, image point (4000, 3000) lies at (335, 295), so the left edge is 335 - 4000.
    // Where that would leave a gap beside a picture larger than the panel, the edge is clamped:
    // zooming about (27, 64) gives a corner at (0, 0).
    struct Case {
        const char* name;
        std::function<void(ViewTransform&)> act;
        bool fitted;
        double zoom;
        QRectF picture;
    };
    const Case cases[] = {
        {"a new image is fitted", [](ViewTransform&) {}, true, 616.0 / 8000, QRectF(kLargeFit)},
        {"100% about the centre shows the middle of the image",
         [](ViewTransform& v) { v.zoom_about(1.0, kCentre); }, false, 1.0,
         QRectF(335 - 4000, 295 - 3000, 8000, 6000)},
        {"100% about the top-left corner of the picture shows the image's corner",
         [](ViewTransform& v) { v.zoom_about(1.0, QPointF(27, 64)); }, false, 1.0,
         QRectF(0, 0, 8000, 6000)},
        {"a pan beyond the image's edge stops at it",
         [](ViewTransform& v) {
             v.zoom_about(1.0, kCentre);
             // The two axes hit opposite limits: the left edge stops at 0, and the bottom edge
             // stops at 590, which puts the top at 590 - 6000.
             v.pan_by(QPointF(1e6, -1e6));
         },
         false, 1.0, QRectF(0, 590 - 6000, 8000, 6000)},
        {"zoom in from the fit goes to the next step", [](ViewTransform& v) { v.zoom_in(kCentre); },
         false, 1.0 / 8, QRectF(335 - 500, 295 - 375, 1000, 750)},
        {"zoom out from 1/8 goes back to the fit",
         [](ViewTransform& v) {
             v.zoom_in(kCentre);
             // Stepping out to the fit restores the fitted state, whereas zoom_about with a value
             // below the fit reaches the same rectangle but leaves fitted() false.
             v.zoom_out(kCentre);
         },
         true, 616.0 / 8000, QRectF(kLargeFit)},
        {"zoom out at the fit stays fitted", [](ViewTransform& v) { v.zoom_out(kCentre); }, true,
         616.0 / 8000, QRectF(kLargeFit)},
        {"a zoom below the fit is the fit's zoom, centred",
         [](ViewTransform& v) { v.zoom_about(0.01, QPointF(10, 10)); }, false, 616.0 / 8000,
         QRectF(27, 64, 616, 462)},
        {"zoom in stops at the largest zoom",
         [](ViewTransform& v) {
             v.zoom_about(1.0, kCentre);
             // More presses than the steps need, so the later ones test the cap. The expected
             // rectangle spells the cap out as 32 and must change along with kLargestZoom.
             for (int i = 0; i < 12; ++i) v.zoom_in(kCentre);
         },
         false, kLargestZoom, QRectF(335 - 4000 * 32, 295 - 3000 * 32, 8000 * 32, 6000 * 32)},
        {"steps from 100% go 2, 3, 4",
         [](ViewTransform& v) {
             v.zoom_about(1.0, kCentre);
             for (int i = 0; i < 3; ++i) v.zoom_in(kCentre);
         },
         false, 4.0, QRectF(335 - 16000, 295 - 12000, 32000, 24000)},
        {"steps down from 100% go 2/3, 1/2",
         [](ViewTransform& v) {
             v.zoom_about(1.0, kCentre);
             v.zoom_out(kCentre);
             v.zoom_out(kCentre);
         },
         false, 0.5, QRectF(335 - 2000, 295 - 1500, 4000, 3000)},
        {"a wider panel keeps the zoom and the point at its centre",
         [](ViewTransform& v) {
             v.zoom_about(1.0, kCentre);
             // The image point at the old centre, x = 335, moves to the new centre, x = 500; the
             // fit rectangle passed here doesn't affect a view that isn't fitted.
             v.set_panel({1000, 590}, QRect(192, 64, 616, 462));
         },
         false, 1.0, QRectF(500 - 4000, 295 - 3000, 8000, 6000)},
        {"a fitted view stays fitted in a new panel",
         [](ViewTransform& v) {
             v.set_panel({1000, 800}, QRect(10, 20, 900, 675));
         },
         true, 900.0 / 8000, QRectF(10, 20, 900, 675)},
        {"an image of the same size keeps the view",
         [](ViewTransform& v) {
             v.zoom_about(2.0, kCentre);
             v.set_image(kLarge, kPanel, kLargeFit);
         },
         false, 2.0, QRectF(335 - 8000, 295 - 6000, 16000, 12000)},
        {"an image of another size is fitted",
         [](ViewTransform& v) {
             v.zoom_about(2.0, kCentre);
             // The fit rectangle is unchanged but the image is half as wide, so the fitted zoom
             // doubles to 616 / 4000 = 0.154.
             v.set_image({4000, 3000}, kPanel, kLargeFit);
         },
         true, 616.0 / 4000, QRectF(kLargeFit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTransform view = large_view();
        c.act(view);
        EXPECT_EQ(view.fitted(), c.fitted);
        EXPECT_DOUBLE_EQ(view.zoom(), c.zoom);
        EXPECT_EQ(view.picture_rect(), c.picture);
    }
}

TEST(ViewTransform, ASmallImageIsCentredAndZoomsOutNoFurtherThanAHundredPercent) {
    struct Case {
        const char* name;
        int zoom_outs;
        bool fitted;
        double zoom;
        QRectF picture;
    };
    // A 64 x 48 swatch that the fit shows 8 times enlarged, at 512 x 384.
    const QRect fit(79, 103, 512, 384);
    // Five steps out from 8 go 6, 4, 3, 2, 1. The picture is smaller than the panel at each of
    // them, so it stays centred although the anchor is (5, 5): at 100% its left edge is 335 - 32 =
    // 303.
    const Case cases[] = {
        {"fitted", 0, true, 8.0, QRectF(fit)},
        {"one step out", 1, false, 6.0, QRectF(335 - 192, 295 - 144, 384, 288)},
        {"at 100%, centred", 5, false, 1.0, QRectF(303, 271, 64, 48)},
        {"no further", 9, false, 1.0, QRectF(303, 271, 64, 48)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTransform view;
        view.set_image({64, 48}, kPanel, fit);
        for (int i = 0; i < c.zoom_outs; ++i) view.zoom_out(QPointF(5, 5));
        EXPECT_EQ(view.fitted(), c.fitted);
        EXPECT_DOUBLE_EQ(view.zoom(), c.zoom);
        EXPECT_EQ(view.picture_rect(), c.picture);
    }
    // A one-pixel image fitted larger than the largest step stays there on zoom in.
    ViewTransform dot;
    // The fit's zoom is 276 / 1 = 276, above kLargestZoom, so the upper limit has to give way to
    // the fit or zooming in would shrink the picture.
    dot.set_image({1, 1}, {400, 300}, QRect(62, 12, 276, 276));
    dot.zoom_in(QPointF(200, 150));
    EXPECT_DOUBLE_EQ(dot.zoom(), 276.0);
}

TEST(ViewTransform, ZoomingKeepsThePointUnderTheAnchorAndMappingsGoBothWays) {
    struct Case {
        double zoom;
        QPointF anchor;
    };
    const Case cases[] = {
        {1.0, {100, 100}}, {4.0, {600, 20}},     {0.25, {335, 295}},
        {12.0, {30, 580}}, {1.0 / 3, {50, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        ViewTransform view = large_view();
        view.zoom_about(2.0, QPointF(400, 300));  // away from the edges, so no clamping
        const QPointF before = view.to_image(c.anchor);
        // Rounding the corner can shift the picture by up to one panel pixel, which is 1 / zoom
        // image pixels: 4 at a zoom of 0.25, but only 0.25 at 4. Hence the tolerance below varies
        // with the case.
        view.zoom_about(c.zoom, c.anchor);
        // The picture's corner is kept on whole panel pixels: within one of them.
        EXPECT_NEAR(view.to_image(c.anchor).x(), before.x(), 1.0 / c.zoom);
        EXPECT_NEAR(view.to_image(c.anchor).y(), before.y(), 1.0 / c.zoom);
        // The round trip uses one fixed placement, so corner rounding cancels out and the
        // tolerance can be tiny.
        const QPointF back = view.to_panel(view.to_image(c.anchor));
        EXPECT_NEAR(back.x(), c.anchor.x(), 1e-9);
        EXPECT_NEAR(back.y(), c.anchor.y(), 1e-9);
    }
    // The fit of a very elongated image stretches its short side: each axis maps on its own.
    ViewTransform long_view;
    // Across, the scale is 616 / 6000; down, it is 100 / 100 = 1. A single scale for both would
    // make the picture only about 10 pixels high.
    long_view.set_image({6000, 100}, kPanel, QRect(27, 245, 616, 100));
    EXPECT_EQ(long_view.to_image(QPointF(27 + 616, 245 + 100)), QPointF(6000, 100));
    EXPECT_EQ(long_view.to_panel(QPointF(3000, 50)), QPointF(27 + 308, 245 + 50));
}

TEST(ViewTransform, ALinkedViewShowsTheSamePartOfAnImageOfAnotherSize) {
    struct Case {
        const char* name;
        QSize other;
        QPointF anchor;
        double zoom;
    };
    // Both images share one fit rectangle, so equal zoom relative to the fit means equal picture
    // size on the panel: 8000 x 1.0 = 4000 x 2.0 = 16000 x 0.5.
    const Case cases[] = {
        {"half the size: twice the zoom", {4000, 3000}, {335, 295}, 2.0},
        {"twice the size, at a corner", {16000, 12000}, {10, 10}, 0.5},
        {"same size", {8000, 6000}, {600, 500}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTransform leader = large_view();
        leader.zoom_about(1.0, c.anchor);
        ViewTransform follower;
        follower.set_image(c.other, kPanel, kLargeFit);
        follower.follow(leader.relative());
        EXPECT_DOUBLE_EQ(follower.zoom(), c.zoom);
        const QPointF centre_a = leader.to_image(kCentre), centre_b = follower.to_image(kCentre);
        // Centres are compared as fractions of each image's size, since their pixel coordinates
        // differ between the two.
        EXPECT_NEAR(centre_b.x() / c.other.width(), centre_a.x() / kLarge.width(), 1e-3);
        EXPECT_NEAR(centre_b.y() / c.other.height(), centre_a.y() / kLarge.height(), 1e-3);
    }
    ViewTransform leader = large_view();
    ViewTransform follower = large_view();
    // Moves the follower off its fit first, so that the final check can't pass unless follow()
    // restores it.
    follower.zoom_about(4.0, kCentre);
    follower.follow(leader.relative());  // a fitted leader: fitted
    EXPECT_TRUE(follower.fitted());
}

}  // namespace
}  // namespace lumarix
