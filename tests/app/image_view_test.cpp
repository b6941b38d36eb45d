// Zoom, pan and the split view on the real panels, through the events the
// window system sends, read back from what the panels paint.
#include <cmath>

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "app/texts/hint_texts.hpp"
#include "app/window/image_panel.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::Workflow;

void send_mouse(QWidget& panel, QEvent::Type type, QPoint at, Qt::MouseButton button,
                Qt::MouseButtons held) {
    // Here `button` is the one that changed and `held` those down once the event has happened, so
    // a move has no changed button and a release no held one. The global position is derived from
    // the local one, and the two agree whichever a handler reads.
    QMouseEvent event(type, QPointF(at), panel.mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &event);
}

// A drag with `button` from `from` to `to`.
void drag(QWidget& panel, Qt::MouseButton button, QPoint from, QPoint to) {
    // The way is split into two moves, so a handler that adds up steps is tried with more than
    // one. However it counts, the total must come to `to` minus `from`.
    send_mouse(panel, QEvent::MouseButtonPress, from, button, button);
    send_mouse(panel, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
    send_mouse(panel, QEvent::MouseMove, to, Qt::NoButton, button);
    send_mouse(panel, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

void wheel(QWidget& panel, QPoint at, int eighths) {
    // The turn is given in eighths of a degree, as Qt counts it: 120 is one notch of a common
    // wheel, and positive means away from the user. The pixel delta is left null, so the angle is
    // all the panel has to go by.
    QWheelEvent event(QPointF(at), panel.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, eighths),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&panel, &event);
}

QImage painted(QWidget& panel) {
    // Grabbing paints the whole widget, with anything drawn or placed over the picture. Callers
    // therefore compare only areas free of labels and toggles.
    return panel.grab().toImage().convertToFormat(QImage::Format_RGB888);
}

QColor colour_of(const RgbImage& image, int x, int y) {
    // Pixels lie in a row as three bytes, red, green and blue. The position is not checked and
    // must be inside the image.
    const std::uint8_t* p = image.row(y) + 3 * x;
    return QColor(p[0], p[1], p[2]);
}

// Every panel pixel in `area` whose centre is over the picture shows the pixel of
// `picture` (stretched over an image of `full` size) under that centre; the count
// of such pixels checked.
int expect_blocks(ImagePanel& panel, const RgbImage& picture, QSize full, QRect area) {
    const QImage shown = painted(panel);
    int checked = 0, wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The half moves from the pixel's corner to its centre, which decides the image pixel
            // shown there.
            const QPointF at = panel.view().to_image(QPointF(x + 0.5, y + 0.5));
            // Pixels beside the picture are skipped without a failure. An area that misses the
            // picture altogether would pass, so callers also demand a minimum count.
            if (at.x() < 0 || at.y() < 0 || at.x() >= full.width() || at.y() >= full.height()) {
                continue;
            }
            // Scales from the full image to the picture's own pixels. With a picture 100 wide for
            // a full width of 800, position 12.3 falls in column 1. Negative positions are gone by
            // now, so cutting off the fraction rounds down.
            const int px = static_cast<int>(at.x() * picture.cols() / full.width());
            const int py = static_cast<int>(at.y() * picture.rows() / full.height());
            ++checked;
            // The counter goes up on mismatches only, and the first four are described. A shifted
            // picture would otherwise print thousands of lines; the total is checked after the
            // loops.
            if (shown.pixelColor(x, y) != colour_of(picture, px, py) && ++wrong < 5) {
                ADD_FAILURE() << "panel pixel " << x << ", " << y << " is not image pixel " << px
                              << ", " << py;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    return checked;
}

// A panel of known size without the application around it. The tests work out their expected
// numbers from its 400 x 300 pixels.
struct PanelOnScreen {
    PanelOnScreen() {
        panel.resize(400, 300);
        panel.show();
    }
    // The panel away from the zoom's label in its bottom-left corner.
    QRect clear_area() const { return QRect(0, 0, 400, 240); }
    ImagePanel panel;
};

TEST(ImageView, AtAndAboveAHundredPercentEachImagePixelIsABlockOfItsOwnColour) {
    struct Case {
        double zoom;
        QPoint anchor;
        QPoint pan;
    };
    // Random colours make neighbouring pixels differ, so a picture placed one pixel off fails. The
    // image is 330 wide and 220 high.
    const RgbImage image = test::random_rgb(220, 330, 7);
    for (const Case& c : {Case{1.0, {200, 150}, {0, 0}}, Case{4.0, {100, 80}, {-37, 11}},
                          Case{3.0, {390, 290}, {5, -3}}, Case{12.0, {10, 10}, {-100, -100}}}) {
        SCOPED_TRACE(c.zoom);
        PanelOnScreen on;
        on.panel.show_picture(image);
        on.panel.zoom_about(c.zoom, c.anchor);
        // The pan starts in the middle of the panel. In the first case it has no length, which
        // makes it a mere click of the middle button.
        drag(on.panel, Qt::MiddleButton, {200, 150}, QPoint(200, 150) + c.pan);
        EXPECT_DOUBLE_EQ(on.panel.view().zoom(), c.zoom);
        // The clear area has 96000 pixels. At 100% the image does not fill it, so the limit is
        // well below that.
        EXPECT_GT(expect_blocks(on.panel, image, {330, 220}, on.clear_area()), 20000);
    }
}

TEST(ImageView, BelowAHundredPercentPixelsAreAveragedNotPicked) {
    // One-pixel black and white squares: any sampling shows black or white.
    const RgbImage checker = test::make_rgb(600, 800, [](int y, int x) {
        const uchar v = (x + y) % 2 ? 255 : 0;
        return cv::Vec3b(v, v, v);
    });
    for (double zoom : {0.5, 1.0 / 3, 2.0 / 3}) {
        SCOPED_TRACE(zoom);
        PanelOnScreen on;
        on.panel.show_picture(checker);
        on.panel.zoom_about(zoom, {200, 150});
        const QImage shown = painted(on.panel);
        for (const QPoint at : {QPoint(100, 100), QPoint(201, 77), QPoint(333, 211)}) {
            const int grey = shown.pixelColor(at).red();
            // The tolerance leaves room for uneven shares. At one third, a panel pixel covers 3 x
            // 3 squares, five of one colour and four of the other, which gives about 142 or 113. A
            // picked pixel would be 0 or 255 and fail.
            EXPECT_NEAR(grey, 128, 30) << at.x() << ", " << at.y();
        }
    }
}

TEST(ImageView, TheWheelZoomsAboutThePointerInWholeNotches) {
    PanelOnScreen on;
    // Fitted into 92% of the panel, 368 x 276, this image has a zoom of 0.184, so the first step
    // up from the fit is 0.25.
    on.panel.show_picture(test::veined_rgb(1500, 2000, 3));
    ASSERT_TRUE(on.panel.view().fitted());
    const QPoint pointer(120, 200);
    const QPointF under = on.panel.view().to_image(QPointF(pointer));
    // The half notch must be remembered: 60 and 60 make the 120 of one step. Wheels that report
    // finer turns depend on this.
    wheel(on.panel, pointer, 60);  // half a notch: nothing yet
    EXPECT_TRUE(on.panel.view().fitted());
    wheel(on.panel, pointer, 60);
    EXPECT_DOUBLE_EQ(on.panel.view().zoom(), 0.25);
    // 240 is two notches in one event, and it must count as two steps.
    wheel(on.panel, pointer, 240);
    EXPECT_DOUBLE_EQ(on.panel.view().zoom(), 0.5);
    const QPointF now = on.panel.view().to_image(QPointF(pointer));
    // At a zoom of 0.25 one panel pixel covers four image pixels, so rounding the picture to whole
    // panel pixels can move the point by that much.
    EXPECT_NEAR(now.x(), under.x(), 4);  // a few panel pixels at the zooms passed
    EXPECT_NEAR(now.y(), under.y(), 4);
    // More notches than there are steps down from here: zooming out stops at the fit and does not
    // go below it.
    for (int i = 0; i < 5; ++i) wheel(on.panel, pointer, -120);
    EXPECT_TRUE(on.panel.view().fitted());
    // A double click goes to 100% about the pointer, and back to the fit.
    QTest::mouseDClick(&on.panel, Qt::LeftButton, {}, pointer);
    EXPECT_DOUBLE_EQ(on.panel.view().zoom(), 1.0);
    // At 100% a panel pixel is one image pixel, hence the tighter limit than after the wheel.
    EXPECT_NEAR(on.panel.view().to_image(QPointF(pointer)).x(), under.x(), 1);
    QTest::mouseDClick(&on.panel, Qt::LeftButton, {}, pointer);
    EXPECT_TRUE(on.panel.view().fitted());
}

TEST(ImageView, TheMiddleButtonOrTheLeftWithSpaceHeldPans) {
    PanelOnScreen on;
    on.panel.show_picture(test::veined_rgb(1500, 2000, 3));
    // At 100% the image is far larger than the panel on both sides, so these short pans do not run
    // into an edge.
    on.panel.zoom_about(1.0, {200, 150});
    const QRect before = on.panel.picture_rect();
    drag(on.panel, Qt::MiddleButton, {200, 150}, {150, 170});
    EXPECT_EQ(on.panel.picture_rect(), before.translated(-50, 20));
    send_mouse(on.panel, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // The question is put with an event that is never delivered. Space is not down, so the left
    // press belongs to the other gestures and not to panning.
    EXPECT_FALSE(on.panel.press_navigates(QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10),
                                                      QPointF(10, 10), Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier)));
    send_mouse(on.panel, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    QTest::keyPress(&on.panel, Qt::Key_Space);
    drag(on.panel, Qt::LeftButton, {200, 150}, {230, 140});
    // Counted from the first position, the two pans add up: -50 + 30 = -20 across and 20 - 10 = 10
    // down.
    EXPECT_EQ(on.panel.picture_rect(), before.translated(-20, 10));
    QTest::keyRelease(&on.panel, Qt::Key_Space);
    const QRect after = on.panel.picture_rect();
    drag(on.panel, Qt::LeftButton, {200, 150}, {260, 190});  // a plain drag does not pan
    EXPECT_EQ(on.panel.picture_rect(), after);
}

TEST(ImageView, ASmallImageFillsThePanelInWholeBlocks) {
    struct Case {
        int side;
        int block;  // 92% of the panel's 300-pixel height, divided by the side
    };
    // 92% of 300 is 276. A side of 64 goes into it 4.3 times and gets blocks of 4, so the picture
    // is 256 wide; sides of 1 and 3 divide it evenly and fill all 276.
    for (const Case c : {Case{1, 276}, Case{64, 4}, Case{3, 92}}) {
        SCOPED_TRACE(c.side);
        PanelOnScreen on;
        const RgbImage swatch = test::random_rgb(c.side, c.side, 11);
        on.panel.show_picture(swatch);
        EXPECT_EQ(on.panel.picture_rect().size(), QSize(c.side * c.block, c.side * c.block));
        EXPECT_DOUBLE_EQ(on.panel.view().zoom(), c.block);
        EXPECT_GT(expect_blocks(on.panel, swatch, {c.side, c.side}, on.clear_area()), 40000);
    }
}

TEST(ImageView, TheSplitViewShowsTheLoadedImageLeftOfTheDividerAndTheResultRight) {
    // Two random images of one size: at nearly every pixel the colour tells which of them was
    // painted.
    const RgbImage loaded = test::random_rgb(150, 200, 1);
    const RgbImage result = test::random_rgb(150, 200, 2);
    PanelOnScreen on;
    on.panel.set_texts({.preview = "preview", .before = "Loaded", .after = "Result"});
    on.panel.show_picture(result);
    on.panel.set_before(loaded);
    EXPECT_FALSE(on.panel.split_shown());  // until it is turned on
    // The split needs both an image to compare with and the switch. The check before this line has
    // only the first.
    on.panel.set_split(true);
    ASSERT_TRUE(on.panel.split_shown());
    // Zero stands for the fitted view the panel starts with; the other two zoom about a point off
    // the middle.
    for (double zoom : {0.0, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        if (zoom > 0) on.panel.zoom_about(zoom, {180, 120});
        // The divider is kept as a share of the panel's width: 0.5 of 400 is column 200. The left
        // area then ends at column 197 and the right one starts at 202, which leaves out the line
        // drawn between them.
        const int at = static_cast<int>(std::lround(on.panel.divider() * 400));
        EXPECT_GT(expect_blocks(on.panel, loaded, {200, 150}, QRect(0, 0, at - 2, 200)), 4000);
        EXPECT_GT(expect_blocks(on.panel, result, {200, 150}, QRect(at + 2, 0, 398 - at, 200)),
                  4000);
    }
    // The divider follows a drag that starts on it, and the picture stays where it is.
    const QRect placed = on.panel.picture_rect();
    drag(on.panel, Qt::LeftButton, {200, 150}, {100, 160});
    // Only the horizontal position counts: letting go at column 100 of 400 gives 0.25, and the ten
    // rows the pointer moved down have no effect.
    EXPECT_DOUBLE_EQ(on.panel.divider(), 0.25);
    EXPECT_EQ(on.panel.picture_rect(), placed);
    EXPECT_GT(expect_blocks(on.panel, result, {200, 150}, QRect(110, 0, 290, 200)), 20000);
    // The same picture on both sides is no comparison: the whole panel shows it.
    on.panel.set_before(result);
    EXPECT_FALSE(on.panel.split_shown());
}

TEST(ImageView, APreviewIsMeasuredInTheFullImagesPixelsAndEnlargedAtAHundredPercent) {
    PanelOnScreen on;
    const RgbImage preview = test::random_rgb(75, 100, 4);
    // The size passed along is that of the full image, which the 100 x 75 pixels stand for; the
    // flag marks them as a preview.
    on.panel.show_picture(preview, {800, 600}, true);
    on.panel.zoom(ZoomCommand::actual_size);
    // 100% is measured on the full image, so the picture is 800 x 600 and not the preview's own
    // 100 x 75.
    EXPECT_EQ(on.panel.picture_rect().size(), QSize(800, 600));
    // Each preview pixel covers 8 x 8 of the full image's.
    EXPECT_GT(expect_blocks(on.panel, preview, {800, 600}, on.clear_area()), 90000);
}

// A real window with both images loaded. GoogleTest builds the fixture anew for each test, so
// zoom, link and split never carry over from one to the next.
class ViewInTheWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on two
        // loaded images and an active window. The shortcuts need the latter.
        ASSERT_TRUE(flow.load_both(reference, target));
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    }
    QMainWindow& window() { return *flow.shown->window; }
    ImagePanel& target_panel() { return *flow.w().tgt_panel; }
    ImagePanel& reference_panel() { return *flow.w().src_panel; }
    // The target panel away from its toggles and the zoom's label.
    QRect clear_area() {
        const QRect all = target_panel().rect();
        // Twenty pixels are left out at the sides and fifty at the top and bottom. This follows
        // the panel's actual size, which the window's layout decides.
        return all.adjusted(20, 50, -20, -50);
    }

    const RgbImage reference = test::veined_rgb(480, 360, 1);
    const RgbImage target = test::veined_rgb(900, 1200, 2);  // its preview has fewer pixels
    Workflow flow;
};

TEST_F(ViewInTheWindow, TheZoomKeysAct) {
    struct Case {
        QKeySequence keys;
        bool fitted;
        double zoom;
    };
    // The cases build on each other and must stay in this order: each key starts from the zoom the
    // previous one left, 1, 2, 3, back to 2 and then the fit.
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_1), false, 1.0},
        {QKeySequence(QKeySequence::ZoomIn), false, 2.0},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), false, 3.0},
        {QKeySequence(QKeySequence::ZoomOut), false, 2.0},
        {QKeySequence(Qt::CTRL | Qt::Key_0), true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        QTest::keySequence(&window(), c.keys);
        EXPECT_EQ(target_panel().view().fitted(), c.fitted);
        // For the fitted view the zoom depends on the panel's size, so the table's zero is not
        // compared.
        if (!c.fitted) {
            EXPECT_DOUBLE_EQ(target_panel().view().zoom(), c.zoom);
        }
        EXPECT_TRUE(reference_panel().view().fitted());  // not linked
    }
}

TEST_F(ViewInTheWindow, AtAHundredPercentThePanelShowsThePreviewEnlargedThenTheFullResult) {
    // The test makes sense only if the preview has fewer pixels than the target; otherwise an
    // enlarged preview and the full result could not be told apart.
    ASSERT_LT(flow.images().res().cols(), target.cols());
    QTest::keySequence(&window(), QKeySequence(Qt::CTRL | Qt::Key_1));
    // The size is already that of the full target while only the preview is shown, so the picture
    // need not jump when the result replaces it.
    EXPECT_EQ(target_panel().picture_rect().size(), QSize(1200, 900));
    EXPECT_GT(expect_blocks(target_panel(), flow.images().res(), {1200, 900}, clear_area()), 1000);
    ::testing::internal::CaptureStdout();
    flow.process();
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(flow.images().full_res_result().empty());
    EXPECT_DOUBLE_EQ(target_panel().view().zoom(), 1.0);  // the view stays
    EXPECT_GT(
        expect_blocks(target_panel(), flow.images().full_res_result(), {1200, 900}, clear_area()),
        1000);
    // Held, the target as loaded, at the same zoom and place.
    const QPoint middle = target_panel().rect().center();
    send_mouse(target_panel(), QEvent::MouseButtonPress, middle, Qt::LeftButton, Qt::LeftButton);
    // The comparison uses the target's own full pixels, not a reduced copy of it.
    EXPECT_GT(expect_blocks(target_panel(), target, {1200, 900}, clear_area()), 1000);
    send_mouse(target_panel(), QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ViewInTheWindow, ARegionDraggedAtAnyZoomIsInImagePixels) {
    struct Case {
        double zoom;
        QPoint pan;
    };
    // Zero stands for the fit. The long pans bring a part far from the image's middle under the
    // panel, so a conversion that forgot the offset would give a wrong region.
    for (const Case c : {Case{0.0, {0, 0}}, Case{1.0, {-300, -200}}, Case{4.0, {-1000, -700}}}) {
        SCOPED_TRACE(c.zoom);
        ImagePanel& panel = target_panel();
        if (c.zoom > 0) {
            panel.zoom_about(c.zoom, panel.rect().center());
            drag(panel, Qt::MiddleButton, {0, 0}, c.pan);  // panning chooses no region
        } else {
            panel.zoom(ZoomCommand::fit);
        }
        const QPoint from = panel.rect().center() - QPoint(60, 40);
        const QPoint to = panel.rect().center() + QPoint(50, 30);
        drag(panel, Qt::LeftButton, from, to);
        const std::optional<PixelRect> chosen = flow.settings().target_region_var.get();
        ASSERT_TRUE(chosen.has_value());
        // Every image pixel under any part of the rectangle's panel pixels.
        const QPointF first = panel.view().to_image(QPointF(from));
        // The end pixel belongs to the rectangle, so its far edge is one further on. At a zoom of
        // 4 the 111 panel pixels across cover 27.75 image pixels; from 100.5 they reach 128.25,
        // and rounding outwards gives x = 100 and a width of 29.
        const QPointF end = panel.view().to_image(QPointF(to + QPoint(1, 1)));
        EXPECT_EQ(chosen->x, static_cast<int>(std::floor(first.x())));
        EXPECT_EQ(chosen->y, static_cast<int>(std::floor(first.y())));
        EXPECT_EQ(chosen->x + chosen->width, static_cast<int>(std::ceil(end.x())));
        EXPECT_EQ(chosen->y + chosen->height, static_cast<int>(std::ceil(end.y())));
        // Drawn over those pixels.
        const QRect drawn = panel.region_rect();
        // The drawn rectangle is in whole panel pixels, so it may be off by one from the exact
        // edge.
        EXPECT_NEAR(drawn.left(), panel.view().to_panel(QPointF(chosen->x, 0)).x(), 1);
        EXPECT_NEAR(drawn.top(), panel.view().to_panel(QPointF(0, chosen->y)).y(), 1);
        // A new region brings a new preview, which has to be finished before the next round
        // changes the view.
        ASSERT_TRUE(flow.wait_for_preview());
    }
    // With Space held the left button pans instead: the region stays.
    const std::optional<PixelRect> kept = flow.settings().target_region_var.get();
    const QRect placed = target_panel().picture_rect();
    QTest::keyPress(&target_panel(), Qt::Key_Space);
    drag(target_panel(), Qt::LeftButton, {300, 200}, {340, 230});
    QTest::keyRelease(&target_panel(), Qt::Key_Space);
    EXPECT_EQ(flow.settings().target_region_var.get(), kept);
    // The pan equals the drag, 340 - 300 and 230 - 200, and the region variable has not been
    // touched.
    EXPECT_EQ(target_panel().picture_rect(), placed.translated(40, 30));
}

TEST_F(ViewInTheWindow, LinkedViewsShowTheSamePartOfEachImage) {
    flow.w().tgt_panel->findChild<QToolButton*>("link_toggle")->click();
    // The anchor is off the middle on purpose: a view zoomed about its centre would show the share
    // 0.5 on both sides even if nothing were linked.
    target_panel().zoom_about(1.0, target_panel().rect().center() + QPoint(100, 50));
    ASSERT_FALSE(reference_panel().view().fitted());
    // The image point at the panel's centre as a fraction of the image's size, which can be
    // compared between images of different sizes.
    const auto share = [](ImagePanel& panel) {
        const QPointF at = panel.view().to_image(QPointF(panel.rect().center()));
        return QPointF(at.x() / panel.view().image().width(),
                       at.y() / panel.view().image().height());
    };
    // Both images are wider than either panel at these zooms: no clamping between them.
    EXPECT_NEAR(share(reference_panel()).x(), share(target_panel()).x(), 0.01);
    EXPECT_NEAR(share(reference_panel()).y(), share(target_panel()).y(), 0.01);
    // Both panels must show the same share of the width, that is panel width / (zoom x image
    // width). With the target at 1.0 and 1200 wide and the reference 360 wide, equal panels would
    // give the reference 3.33.
    EXPECT_NEAR(reference_panel().view().zoom(),
                1200.0 / 360 * reference_panel().width() / target_panel().width(), 0.01);
    drag(reference_panel(), Qt::MiddleButton, {100, 100}, {90, 95});  // either leads
    EXPECT_NEAR(share(reference_panel()).x(), share(target_panel()).x(), 0.01);
    flow.w().tgt_panel->findChild<QToolButton*>("link_toggle")->click();  // unlinked
    const QRect reference_placed = reference_panel().picture_rect();
    target_panel().zoom(ZoomCommand::fit);
    // Once unlinked, fitting the target must leave the reference where the last linked move had
    // put it.
    EXPECT_EQ(reference_panel().picture_rect(), reference_placed);
}

TEST_F(ViewInTheWindow, ANewImageOfAnotherSizeShowsThePartTheLinkedViewShows) {
    struct Case {
        const char* loaded;
        bool reference;
        int width, height;
    };
    // The cases run on one window, each after the other. The last target has the size of the
    // first, so a load that does not change the size is covered as well.
    const Case cases[] = {
        {"a target", false, 800, 600},
        {"a reference", true, 1000, 750},
        {"a target of the same size", false, 800, 600},
    };
    flow.w().tgt_panel->findChild<QToolButton*>("link_toggle")->click();
    int seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        // The part seen is chosen on the panel whose image stays.
        ImagePanel& kept = c.reference ? target_panel() : reference_panel();
        // With the views linked, this also moves the panel about to get a new image. The point off
        // the middle keeps the expected centre away from the plain 0.5.
        kept.zoom_about(2.0, kept.rect().center() + QPoint(60, 40));
        // Taken before the load, as shares of the image, so it can be held against an image of
        // another size.
        const RelativeView seen = kept.view().relative();
        const RgbImage image = test::veined_rgb(c.height, c.width, ++seed);
        if (c.reference) {
            flow.load_reference(image);
        } else {
            flow.load_target(image);
        }
        ASSERT_TRUE(flow.wait_for_preview());
        ImagePanel& loaded = c.reference ? reference_panel() : target_panel();
        // The view measures in the loaded image's own pixels even when the panel shows a smaller
        // preview of it.
        ASSERT_EQ(loaded.view().image(), QSize(c.width, c.height));
        EXPECT_FALSE(loaded.view().fitted());
        const RelativeView shown = loaded.view().relative();
        EXPECT_NEAR(shown.centre_x, seen.centre_x, 0.01);
        EXPECT_NEAR(shown.centre_y, seen.centre_y, 0.01);
        EXPECT_NEAR(shown.seen_width, seen.seen_width, 0.01);
        // The image that stays is still where it was.
        EXPECT_NEAR(kept.view().relative().centre_x, seen.centre_x, 1e-9);
        EXPECT_NEAR(kept.view().relative().seen_width, seen.seen_width, 1e-9);
    }
}

TEST_F(ViewInTheWindow, TheSplitToggleShowsTheTargetAsLoadedBesideTheResult) {
    QToolButton& split = *flow.w().tgt_panel->findChild<QToolButton*>("split_toggle");
    EXPECT_EQ(split.text(), QString::fromStdString(lookup_text(HINTS, "en", "view_split")));
    split.click();
    ASSERT_TRUE(target_panel().split_shown());
    target_panel().zoom(ZoomCommand::actual_size);
    // The divider's share is turned into a column of this panel, whose width comes from the layout
    // and not from a fixed number.
    const int at = static_cast<int>(std::lround(target_panel().divider() * target_panel().width()));
    const QRect area = clear_area();
    // Left of the divider are the target's own pixels, right of it the preview enlarged to the
    // same 1200 x 900. Both areas keep two columns clear of the divider.
    EXPECT_GT(expect_blocks(target_panel(), target, {1200, 900},
                            QRect(area.left(), area.top(), at - 2 - area.left(), area.height())),
              1000);
    EXPECT_GT(expect_blocks(target_panel(), flow.images().res(), {1200, 900},
                            QRect(at + 2, area.top(), area.right() - at - 2, area.height())),
              1000);
    split.click();
    EXPECT_FALSE(target_panel().split_shown());
}

}  // namespace
}  // namespace lumarix
