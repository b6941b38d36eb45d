#include <gtest/gtest.h>

#include <cstdlib>

#include "looks/look_swatch.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

int largest_difference(const RgbImage& image, int x, cv::Vec3b colour) {
    int largest = 0;
    for (int y = 0; y < image.rows(); ++y) {
        for (int c = 0; c < 3; ++c) {
            largest = std::max(largest, std::abs(image.row(y)[3 * x + c] - colour[c]));
        }
    }
    return largest;
}

// A reference of one colour shows as that colour; one that is a third dark and two thirds
// light shows dark over the first third of the swatch and light over the rest, in each
// profile the look was taken in.
TEST(LookSwatch, ShowsTheColoursOfTheReferenceInTheShareOfItsPixels) {
    const cv::Vec3b dark{40, 70, 30}, light{230, 200, 120};
    for (const char* profile : {"sRGB", "AdobeRGB", "ProPhoto"}) {
        SCOPED_TRACE(profile);
        const MatchParams params = test::params(profile, 0.0, 0.0, EdgeMode::mirrored);
        const RgbImage one = look_swatch(make_look(test::uniform_rgb(30, 40, dark), params, 2));
        ASSERT_EQ(one.cols(), kSwatchWidth);
        ASSERT_EQ(one.rows(), kSwatchHeight);
        for (int x : {0, kSwatchWidth / 2, kSwatchWidth - 1}) {
            EXPECT_LE(largest_difference(one, x, dark), 1) << x;
        }
        const RgbImage split = look_swatch(make_look(
            test::make_rgb(30, 60, [&](int, int x) { return x < 20 ? dark : light; }), params, 2));
        EXPECT_LE(largest_difference(split, kSwatchWidth / 3 - 2, dark), 1);
        EXPECT_LE(largest_difference(split, kSwatchWidth / 3 + 2, light), 1);
        EXPECT_LE(largest_difference(split, kSwatchWidth - 1, light), 1);
    }
}

}  // namespace
}  // namespace lumarix
