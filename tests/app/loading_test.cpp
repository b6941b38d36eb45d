/*
 * Drives the load buttons of a running window with prepared dialog answers and checks what
 * follows: the stored images, the pictures in the two panels, the status line and the enabled
 * buttons. Expected pictures come from fitting the stored image to the panel's current box and
 * comparing pixel by pixel. Loading and previewing finish later than the click that starts them,
 * so the tests wait for files, previews or runs before they look at the outcome.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <QPixmap>
#include <QTest>

#include "app/window/display_fit.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"
#include "tests/export/tiff_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::Workflow;

// QImage equality also compares the pixel format, and a pixmap may come back in another one, so
// the picture is brought to the format that fitted_picture uses.
QImage picture_of(const QLabel& panel) {
    return panel.pixmap().toImage().convertToFormat(QImage::Format_RGB888);
}

// The QImage first only wraps the pixels of the fitted image, so copy() is needed: that image is
// destroyed on return. The row step is passed on because QImage would otherwise assume rows
// aligned to four bytes.
QImage fitted_picture(const RgbImage& image, QSize box) {
    const RgbImage fitted = fitted_for_display(image, box);
    const cv::Mat& m = fitted.mat();
    return QImage(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step), QImage::Format_RGB888)
        .copy();
}

// Loads the target first, to see the state with one image only: nothing to process, nothing to
// save and no preview under way. The reference then completes the pair. Sizes given to veined_rgb
// are rows, then columns, so (60, 80) is reported as 80×60.
TEST(Loading, EachLoadShowsItsImageAndSizeAndTheProcessButtonFollowsReadiness) {
    std::vector<QString> said;  // outlives the window that says them
    Workflow flow;
    flow.shown->model.status.observe([&said](const QString& line) { said.push_back(line); });
    const RgbImage reference = test::veined_rgb(750, 1000, 1);
    const RgbImage target = test::veined_rgb(60, 80, 2);

    flow.load_target(target);
    EXPECT_TRUE(flow.images().tgt() == target);
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u2705 Target: 80\u00D760 px. Adjust sliders!"));
    EXPECT_FALSE(flow.w().proc_btn->isEnabled());
    EXPECT_FALSE(flow.w().save_btn->isEnabled());
    EXPECT_FALSE(flow.app().preview_pending());  // no reference yet
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted_picture(target, flow.fitting_box()));
    // A small image is enlarged by a whole number, to be seen.
    const QSize enlarged = flow.w().tgt_panel->pixmap().size();
    EXPECT_GE(enlarged.width() / 80, 2);
    // The integer division gives the factor, and multiplying it back proves that it was whole for
    // both sides. A width of 480 gives 6 and requires 480×360; a width of 170 would give 2, and
    // 160 does not match.
    EXPECT_EQ(enlarged, QSize(80, 60) * (enlarged.width() / 80));

    flow.load_reference(reference);
    EXPECT_TRUE(flow.images().src() == reference);
    // Said when it was shown; the preview that follows at once says more.
    EXPECT_NE(std::find(said.begin(), said.end(),
                        QString::fromUtf8("\u2705 Reference: 1000\u00D7750 px")),
              said.end());
    EXPECT_TRUE(flow.w().proc_btn->isEnabled());
    // Both loaded: the preview of the new reference, at once.
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_FALSE(flow.images().res().empty());
    const QSize reference_box = flow.w().src_panel->fitting_box();
    EXPECT_EQ(flow.w().src_panel->pixmap().size(), displayed_size({1000, 750}, reference_box));
    // Makes sure the reference really was reduced, so that the picture comparison below covers
    // shrinking as well as the enlarging seen above.
    EXPECT_LT(flow.w().src_panel->pixmap().width(), 1000);
    EXPECT_EQ(picture_of(*flow.w().src_panel), fitted_picture(reference, reference_box));

    // One dialog for each of the two loads so far; the third load comes after this check.
    ASSERT_EQ(flow.dialogs->open_asked.size(), 2u);
    for (const DialogFilter& filter : flow.dialogs->open_asked) {
        EXPECT_EQ(filter.label, en("filetypes"));
        EXPECT_EQ(filter.patterns.join(' '),
                  QStringLiteral("*.png *.jpg *.jpeg *.tif *.tiff *.tga *.bmp"));
    }

    flow.load_target(target);  // with both loaded, a target load brings its preview
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_FALSE(flow.images().res().empty());  // the load dropped the one before
}

// A file of several pages loads its first, and the status line says so.
TEST(Loading, AFileOfSeveralPagesLoadsItsFirstAndTheStatusSaysSo) {
    Workflow flow;
    const QString pages = flow.files.path(QStringLiteral("pages.tif"));
    test::write_bytes(pages.toStdString(), test::make_tiff({false, 8, -1, 8, 1, 40, 30, 8, 0, 3}));
    flow.load_target_file(pages);
    EXPECT_EQ(
        flow.status(),
        QString::fromUtf8("\u2705 Target: 40\u00D730 px, the first of 3 pages. Adjust sliders!"));
    // The stored image is checked too, as the status line alone would not show that the page was
    // kept.
    EXPECT_EQ(flow.images().tgt().cols(), 40);
}

// Records the status, the shown picture and the preview after a good load, then tries each bad
// answer on both buttons and expects all of it to be unchanged, apart from the status after an
// error.
TEST(Loading, ACancelOrAFileThatCannotBeDecodedChangesNothingButTheStatusSaysWhy) {
    Workflow flow;
    const RgbImage reference = test::veined_rgb(40, 50, 1);
    const RgbImage target = test::veined_rgb(30, 20, 2);
    ASSERT_TRUE(flow.load_both(reference, target));
    const QString status = flow.status();
    const QImage shown = picture_of(*flow.w().tgt_panel);
    const RgbImage preview = flow.images().res();

    // Begins with the PNG signature, but what follows is not PNG data, so the file looks right at
    // its start and fails on decoding.
    const QString damaged = flow.files.raw("damaged.png", "\x89PNG\r\n\x1a\nnot really");
    const QString missing = flow.files.path("missing.png");
    struct Case {
        QString answer;
        QString status_after;
    };
    // The cancel has to stay first: it expects the status of the good load, which the error
    // messages of the later cases replace.
    const Case cases[] = {
        {QString(), status},
        {damaged, QStringLiteral("\u274C Error: damaged.png: ")},
        {missing, QStringLiteral("\u274C Error: missing.png: ")},
    };
    for (const Case& c : cases) {
        for (ThemedButton* button : {flow.w().btn_load_src, flow.w().btn_load_tgt}) {
            // The answer is queued before the click, since the click is what opens the dialog.
            flow.dialogs->open_answers.push_back(c.answer);
            QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(flow.wait_for_files());
            SCOPED_TRACE(c.answer.toStdString());
            EXPECT_TRUE(flow.images().src() == reference);
            EXPECT_TRUE(flow.images().tgt() == target);
            EXPECT_TRUE(flow.images().res() == preview);
            EXPECT_EQ(picture_of(*flow.w().tgt_panel), shown);
            EXPECT_TRUE(flow.w().proc_btn->isEnabled());
            EXPECT_TRUE(flow.w().save_btn->isEnabled());
            EXPECT_FALSE(flow.app().preview_pending());
            // Only the start is compared, because the rest of an error message is the decoder's or
            // the system's reason.
            EXPECT_TRUE(flow.status().startsWith(c.status_after)) << flow.status().toStdString();
            if (!c.answer.isEmpty()) {
                EXPECT_GT(flow.status().size(), c.status_after.size());  // the reason follows
            }
        }
    }
}

// A resize has to pick the right image as well as the right size. The test goes through both
// choices: the preview while the settings differ from those of the full result, and the full
// result once they match again.
TEST(Loading, TheMainWindowsResizesFitEachPanelAfreshFromTheStoredImage) {
    Workflow flow;
    flow.shown->window->resize(1100, 650);
    flow.shown->settle();
    EXPECT_TRUE(flow.w().tgt_panel->pixmap().isNull());

    const RgbImage reference = test::veined_rgb(900, 1200, 1);
    const RgbImage target = test::veined_rgb(900, 1200, 2);
    // A function and not a stored value, because the box changes with each resize.
    const auto reference_box = [&] { return flow.w().src_panel->fitting_box(); };
    flow.load_reference(reference);
    flow.load_target(target);
    ::testing::internal::CaptureStdout();
    flow.process();
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    const RgbImage full = flow.images().full_res_result();
    ASSERT_FALSE(full.empty());
    // Moves a setting away from the one the full result was made with, so that a later preview
    // takes its place in the panel.
    flow.settings().grain_var.set(3.0);
    flow.app()._on_slider_change();
    ASSERT_TRUE(flow.wait_for_preview());
    ASSERT_EQ(flow.status(), en("status_preview_ready"));
    const QSize small_box = flow.fitting_box();
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted_picture(flow.images().res(), small_box));

    // A resize shows the later preview again, fitted anew: the full result is out of date.
    flow.shown->window->resize(1400, 850);
    flow.shown->settle();
    // If the box had stayed the same, the comparison below could not tell a fresh fit from the old
    // picture.
    ASSERT_NE(flow.fitting_box(), small_box);
    EXPECT_EQ(picture_of(*flow.w().tgt_panel),
              fitted_picture(flow.images().res(), flow.fitting_box()));
    EXPECT_EQ(picture_of(*flow.w().src_panel), fitted_picture(reference, reference_box()));
    flow.settings().grain_var.set(0.0);  // back to the settings it was made with
    flow.app()._on_slider_change();
    ASSERT_TRUE(flow.wait_for_preview());
    flow.shown->window->resize(1300, 800);
    flow.shown->settle();
    // The panel shows the full result again, without a second run, fitted to the third window
    // size.
    EXPECT_EQ(picture_of(*flow.w().tgt_panel), fitted_picture(full, flow.fitting_box()));
    EXPECT_EQ(picture_of(*flow.w().src_panel), fitted_picture(reference, reference_box()));
}

}  // namespace
}  // namespace lumarix
