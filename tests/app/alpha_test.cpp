// A target with alpha in the application: its transparent pixels take no part in the match, its
// results show over a checkerboard where it is transparent, what is saved holds its alpha, and
// the status line says when the chosen format cannot.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/session/preview_preparation.hpp"
#include "app/texts/text_fill.hpp"
#include "app/texts/texts.hpp"
#include "app/window/checkerboard.hpp"
#include "app/window/display_fit.hpp"
#include "matching/full_resolution.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::pick;
using testing::Workflow;

QString ru(const char* key) {
    return QString::fromStdString(lookup_text(LANG, "ru", key));
}

cv::Vec3b pixel(const RgbImage& image, int y, int x) {
    return image.mat().at<cv::Vec3b>(y, x);
}

// Samples three pixels to fix the board's squares at 8 pixels: (0, 0) and (8, 8) fall in light
// squares and (0, 8) in a dark one. The alpha comes at 8 and 16 bits, and once smaller than the
// image, where it must still cover the whole of it.
TEST(Checkerboard, AlphaBlendsTheImageOverLightAndDarkSquares) {
    const RgbImage image = test::uniform_rgb(32, 32, cv::Vec3b(10, 100, 250));
    const cv::Vec3b own(10, 100, 250), light(204, 204, 204), dark(153, 153, 153);
    struct Case {
        const char* what;
        cv::Mat alpha;
        cv::Vec3b at_first, at_second;  // (0, 0) in a light square, (0, 8) in a dark one
    };
    // In the "half" case 51 of 255 is a fifth, so the first channel over a light square is 10 *
    // 0.2 + 204 * 0.8 = 165.2, shown as 165, and over a dark one 10 * 0.2 + 153 * 0.8 = 124.4,
    // shown as 124.
    const Case cases[] = {
        {"opaque", cv::Mat(32, 32, CV_8UC1, cv::Scalar(255)), own, own},
        {"opaque at 16 bits", cv::Mat(32, 32, CV_16UC1, cv::Scalar(65535)), own, own},
        {"transparent", cv::Mat(32, 32, CV_8UC1, cv::Scalar(0)), light, dark},
        {"transparent, a quarter of the size", cv::Mat(8, 8, CV_16UC1, cv::Scalar(0)), light, dark},
        {"half", cv::Mat(32, 32, CV_8UC1, cv::Scalar(51)),  // a fifth
         cv::Vec3b(165, 183, 213), cv::Vec3b(124, 142, 172)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RgbImage shown = over_checkerboard(image, c.alpha);
        EXPECT_EQ(pixel(shown, 0, 0), c.at_first);
        EXPECT_EQ(pixel(shown, 0, 8), c.at_second);
        EXPECT_EQ(pixel(shown, 8, 8), c.at_first);
    }
    // An empty alpha plane means an image without transparency, which must come back unchanged.
    EXPECT_TRUE(over_checkerboard(image, cv::Mat()) == image);
}

// Gives each test a PNG target with a known alpha plane, with the same colours and alpha kept in
// memory to compute the expected results from.
class AppAlpha : public ::testing::Test {
  protected:
    void SetUp() override {
        cv::Mat colours = test::veined_rgb(150, 200, 4).mat().clone();
        alpha = cv::Mat(150, 200, CV_8UC1);
        for (int y = 0; y < alpha.rows; ++y) {
            for (int x = 0; x < alpha.cols; ++x) {
                // Only this corner, 80 pixels wide and 60 high, is fully transparent. Elsewhere
                // the alpha is 1 plus a remainder below 255, so it runs from 1 to 255 and is never
                // 0: at x = 100, y = 0 it is 1 + 700 % 255 = 191.
                const bool hidden = y < 60 && x < 80;
                alpha.at<std::uint8_t>(y, x) =
                    hidden ? 0 : static_cast<std::uint8_t>(1 + (x * 7 + y * 3) % 255);
                // The hidden pixels get strong colours, alternating by column, so that letting
                // them into the match would shift the result.
                if (hidden) colours.at<cv::Vec3b>(y, x) = cv::Vec3b(0, 255, (x % 2) * 255);
            }
        }
        target = RgbImage::adopt(std::move(colours));
        cv::Mat rgba;
        // imwrite takes its channels in BGRA order. The conversion fills the fourth channel as
        // opaque, and the test's own plane then replaces it before the merge.
        cv::cvtColor(target.mat(), rgba, cv::COLOR_RGB2BGRA);
        cv::Mat channels[4];
        cv::split(rgba, channels);
        channels[3] = alpha;
        cv::merge(channels, 4, rgba);
        target_file = flow.files.path(QStringLiteral("texture.png"));
        ASSERT_TRUE(cv::imwrite(target_file.toStdString(), rgba));
    }
    void save_as(const QString& path) {
        // The answer is queued before the click, since the click is what asks for a file name. The
        // wait then covers both a save still waiting for its turn and a file still being written.
        flow.dialogs->save_answers.push_back(path);
        QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !flow.app().save_waiting() && flow.app().files_in_progress() == 0; },
            60000));
    }

    const RgbImage reference = test::veined_rgb(120, 160, 3);
    RgbImage target;
    cv::Mat alpha;
    QString target_file;
    Workflow flow;
};

TEST_F(AppAlpha, TheMatchLeavesOutTransparentPixelsAndTheResultShowsOverACheckerboard) {
    flow.load_reference(reference);
    flow.load_target_file(target_file);
    ASSERT_TRUE(flow.wait_for_preview());
    ASSERT_TRUE(flow.images().tgt_alpha().plane);
    // A largest difference of 0 means that every alpha value came through the file and the loading
    // unchanged.
    EXPECT_EQ(cv::norm(*flow.images().tgt_alpha().plane, alpha, cv::NORM_INF), 0.0);

    MatchParams params = flow.settings().match_params();
    cv::Mat shown_mask;
    // The mask is 255 wherever alpha is not 0, so a pixel with alpha 1 takes part in the match as
    // fully as an opaque one.
    cv::compare(alpha, 0, shown_mask, cv::CMP_NE);
    params.target_area.mask = std::make_shared<const cv::Mat>(shown_mask);
    // The preview, from the same images with the shown pixels given as a mask.
    PreviewPreparation preparation;
    EXPECT_TRUE(flow.images().res() == preparation.preview(flow.images(), params));

    flow.process();
    ASSERT_TRUE(flow.wait_for_runs());
    const RgbImage expected = process_multicore(reference, target, params);
    EXPECT_TRUE(flow.images().full_res_result() == expected);
    // Without the mask the result must differ; otherwise the equality above would hold even if the
    // transparent pixels were being counted.
    EXPECT_FALSE(flow.images().full_res_result() ==
                 process_multicore(reference, target, flow.settings().match_params()));

    const QImage painted =
        flow.w().tgt_panel->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    // The order matters for an exact comparison: the image is laid over the board at full size and
    // only then fitted to the panel, so the squares shrink along with it.
    const RgbImage board =
        fitted_for_display(over_checkerboard(expected, alpha), flow.fitting_box());
    // This QImage only points at the board's pixels and needs the row step given, as rows may be
    // padded. The copy() in the comparison makes one that owns its pixels.
    const QImage wanted(board.mat().data, board.cols(), board.rows(),
                        static_cast<qsizetype>(board.mat().step), QImage::Format_RGB888);
    EXPECT_EQ(painted, wanted.copy());

    // Held up for comparison, the target as loaded shows over the same board.
    QTest::mousePress(flow.w().tgt_panel, Qt::LeftButton, Qt::NoModifier,
                      flow.w().tgt_panel->rect().center());
    const RgbImage loaded_board =
        fitted_for_display(over_checkerboard(target, alpha), flow.fitting_box());
    const QImage loaded_wanted(loaded_board.mat().data, loaded_board.cols(), loaded_board.rows(),
                               static_cast<qsizetype>(loaded_board.mat().step),
                               QImage::Format_RGB888);
    EXPECT_EQ(flow.w().tgt_panel->pixmap().toImage().convertToFormat(QImage::Format_RGB888),
              loaded_wanted.copy());
    // Letting the button go must bring back exactly the result painted before the press.
    QTest::mouseRelease(flow.w().tgt_panel, Qt::LeftButton, Qt::NoModifier,
                        flow.w().tgt_panel->rect().center());
    EXPECT_EQ(flow.w().tgt_panel->pixmap().toImage().convertToFormat(QImage::Format_RGB888),
              painted);
}

TEST_F(AppAlpha, WhatIsSavedHoldsTheAlphaOrTheStatusLineSaysItCannot) {
    flow.load_reference(reference);
    flow.load_target_file(target_file);
    ASSERT_TRUE(flow.wait_for_preview());

    const QString png = flow.files.path(QStringLiteral("out.png"));
    save_as(png);
    // IMREAD_UNCHANGED keeps the fourth channel, which the default mode would drop.
    const cv::Mat saved = cv::imread(png.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(saved.channels(), 4);
    cv::Mat saved_alpha;
    cv::extractChannel(saved, saved_alpha, 3);
    EXPECT_EQ(cv::norm(saved_alpha, alpha, cv::NORM_INF), 0.0);
    cv::Mat saved_rgb;
    cv::cvtColor(saved, saved_rgb, cv::COLOR_BGRA2RGB);
    // The comparison takes in the transparent pixels too, so the file must keep the result's
    // colours even where nothing of them shows.
    EXPECT_EQ(cv::norm(saved_rgb, flow.images().full_res_result().mat(), cv::NORM_INF), 0.0);
    EXPECT_EQ(flow.status(), fill_text(en("status_saved"), {QStringLiteral("out.png")}));

    // Choosing a format without alpha says so before anything is saved, in either language.
    pick(*flow.w().format_combo, en("ext_jpg"));
    EXPECT_EQ(flow.status(), fill_text(en("warn_alpha_lost"), {QStringLiteral("JPEG")}));
    // TGA can hold alpha, so picking it must not bring the warning.
    pick(*flow.w().format_combo, en("ext_tga"));
    EXPECT_NE(flow.status(), fill_text(en("warn_alpha_lost"), {QStringLiteral("TGA")}));
    // The format names are looked up in the language now shown, so the entry to pick is the
    // Russian one. The second toggle returns to English for the checks that follow.
    flow.app()._toggle_language();
    pick(*flow.w().format_combo, ru("ext_bmp"));
    EXPECT_EQ(flow.status(), fill_text(ru("warn_alpha_lost"), {QStringLiteral("BMP")}));
    flow.app()._toggle_language();

    // BMP was the last format picked, yet the name given to the dialog ends in .jpg, and the
    // status must name JPEG.
    const QString jpeg = flow.files.path(QStringLiteral("out.jpg"));
    save_as(jpeg);
    EXPECT_EQ(cv::imread(jpeg.toStdString(), cv::IMREAD_UNCHANGED).channels(), 3);
    EXPECT_EQ(flow.status(), fill_text(en("status_saved_without_alpha"),
                                       {QStringLiteral("out.jpg"), QStringLiteral("JPEG")}));
}

}  // namespace
}  // namespace lumarix
