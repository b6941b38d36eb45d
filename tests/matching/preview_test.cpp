/*
 * Checks the preview path: images are shrunk to a working size, their statistics are gathered, and
 * the result is rendered for given strengths. The staged route runs preview_images, then
 * preview_inputs, then preview_process, and quick_preview_process must give the same pixels in one
 * call. Most expectations come from a second computation over the same data, so the tests hold for
 * whatever values the generated images contain. Inputs are tied to the profile they were prepared
 * under.
 */
#include <gtest/gtest.h>

#include "colour/colour.hpp"
#include "matching/match_stats.hpp"
#include "matching/matching.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// The longer side is brought down to the given size and the other follows in proportion, with
// fractions cut off. Images already within the size keep their dimensions and are not enlarged.
TEST(PreviewSize, WorkingSizes) {
    struct Case {
        int cols, rows, size, width, height;
        bool resized;
    };
    // For 1920x1080 the height is 1080 * 900 / 1920 = 506.25, cut to 506. In the 1129x500 case
    // even the longer side lands at 899, as the scaled product falls just under 900 before it is
    // cut.
    const Case cases[] = {
        {4000, 3000, 900, 900, 675, true}, {1920, 1080, 900, 900, 506, true},
        {1000, 3000, 900, 300, 900, true}, {901, 901, 900, 900, 900, true},
        {1129, 500, 900, 899, 398, true},  {900, 600, 900, 900, 600, false},
        {9000, 100, 900, 900, 10, true},   {4000, 3000, 800, 800, 600, true},
        {30, 20, 900, 30, 20, false},
    };
    for (const Case& c : cases) {
        const PreviewSize s = preview_working_size(c.cols, c.rows, c.size);
        EXPECT_EQ(s.width, c.width) << c.cols << "x" << c.rows;
        EXPECT_EQ(s.height, c.height) << c.cols << "x" << c.rows;
        EXPECT_EQ(s.resized, c.resized) << c.cols << "x" << c.rows;
    }
    // The short side would be 10 * 900 / 10000 = 0.9, cut to 0, and an image without rows cannot
    // be processed.
    EXPECT_THROW(preview_working_size(10000, 10, 900), std::invalid_argument);
    EXPECT_THROW(preview_working_size(100, 100, 0), std::invalid_argument);
}

// The preview counts each image's histograms in the bins the full run counts the
// whole image in: a target of more than 2^22 pixels in the coarse ones, though
// its working size would hold few enough for the fine.
TEST(Preview, TheHistogramsAreInTheBinsOfTheFullRun) {
    // 2050 * 2050 is 4,202,500 pixels, just over 2^22 = 4,194,304, while the reference has only
    // 7,200 and so stays in the fine bins.
    const RgbImage target = test::random_rgb(2050, 2050, 41),
                   reference = test::veined_rgb(90, 80, 42);
    const PreviewInputs inputs =
        preview_inputs(preview_images(reference, target, 512), Profile::sRGB, 4);
    const MatchStats full = match_stats_of_rgb(target, Profile::sRGB, {}, kEveryStatistic, 4);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(inputs.target_stats.histograms[c].width, full.histograms[c].width);
        EXPECT_EQ(inputs.target_stats.histograms[c].width, 1.0 / 128.0);
        EXPECT_EQ(inputs.reference_stats.histograms[c].width, 1.0 / 1024.0);
    }
}

// The 400x300 target fits in 100 as 100x75, and the square reference takes that shape too. The
// output has the working size, not the target's own.
TEST(Preview, ResizesBothImagesToTheTargetsWorkingSize) {
    const RgbImage ref = test::veined_rgb(50, 50, 1);  // enlarged and stretched
    const RgbImage tgt = test::veined_rgb(300, 400, 2);
    const RgbImage out = quick_preview_process(ref, tgt, test::params("sRGB", 1.0, 2.0), 100);
    EXPECT_EQ(out.cols(), 100);
    EXPECT_EQ(out.rows(), 75);
    EXPECT_THROW(quick_preview_process(ref, test::uniform_rgb(10, 10000, {1, 2, 3}),
                                       test::params("sRGB", 0, 0), 900),
                 std::invalid_argument);
}

// At 80x60 nothing is resized, so input and output can be compared byte for byte. The difference
// is signed: an output one higher than the input fails as well.
TEST(Preview, SameImageWithoutEnhancementComesBackEqualOrOneLower) {
    const RgbImage img = test::random_rgb(60, 80, 11);
    const RgbImage out = quick_preview_process(img, img, test::params("sRGB", 0.0, 0.0), 900);
    for (int y = 0; y < img.rows(); ++y) {
        for (int i = 0; i < img.cols() * 3; ++i) {
            const int d = img.row(y)[i] - out.row(y)[i];
            ASSERT_TRUE(d == 0 || d == 1) << d;
        }
    }
}

TEST(Preview, UniformTargetGivesTheReferenceMeanColourDarkenedByGrain) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> dark(20, 90);
    const RgbImage ref = test::make_rgb(
        40, 40, [&](int, int) { return cv::Vec3b(dark(gen), dark(gen), dark(gen)); });
    const RgbImage tgt = test::uniform_rgb(30, 30, {200, 200, 200});
    const LabStats s = compute_lab_stats(rgb_to_lab(ref, "sRGB"));
    const RgbImage out = quick_preview_process(ref, tgt, test::params("sRGB", 2.0, 0.0), 900);
    // Expected: the reference's mean colour with grain applied to its L.
    cv::Mat L(1, 1, CV_32FC1, cv::Scalar(s.mean[0])), a(1, 1, CV_32FC1, cv::Scalar(s.mean[1])),
        b(1, 1, CV_32FC1, cv::Scalar(s.mean[2]));
    // A one-pixel Lab image is enough here: a flat target gives the same colour everywhere, so its
    // single converted pixel is compared with all 900 of the output.
    const RgbImage expected =
        lab_to_rgb(enhance_grain_contrast(LabImage(std::move(L), std::move(a), std::move(b)), 2.0));
    // Without this guard a brighter mean would be left alone by grain, and the test would pass
    // without having checked any darkening.
    ASSERT_LT(s.mean[0], 60.0f) << "the reference must be dark enough for grain to act";
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(out.row(y)[3 * x + c], expected.row(0)[c]);
}

TEST(Preview, InputsPreparedOnceServeEveryStrengthAndProfile) {
    const RgbImage reference = test::veined_rgb(700, 1100, 3);
    const RgbImage target = test::veined_rgb(1000, 1400, 4);
    const PreviewImages images = preview_images(reference, target, 900);
    ASSERT_EQ(images.target.cols(), 900);
    for (const char* cs : {"sRGB", "ProPhoto"}) {
        const PreviewInputs inputs = preview_inputs(images, profile_from_key(cs), 3);
        // Structure alone, grain alone, then both. The first pair spells out its type so that the
        // list's type can be deduced; the bare braces after it convert to that type.
        for (auto [grain, structure] : {std::pair{0.0, 2.0}, {1.37, 0.0}, {3.0, 4.5}}) {
            EXPECT_TRUE(preview_process(inputs, test::params(cs, grain, structure), 5) ==
                        quick_preview_process(reference, target, test::params(cs, grain, structure),
                                              900, 2))
                << cs << " " << grain << " " << structure;
        }
    }
    EXPECT_THROW(preview_images(RgbImage(), target, 900), std::invalid_argument);
    EXPECT_THROW(preview_images(reference, RgbImage(), 900), std::invalid_argument);
    // Inputs prepared under one profile do not serve another.
    EXPECT_THROW(preview_process(preview_inputs(images, Profile::sRGB, 2),
                                 test::params("ProPhoto", 0.0, 2.0)),
                 std::invalid_argument);
}

}  // namespace
}  // namespace lumarix
