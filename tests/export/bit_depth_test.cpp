/*
 * Widening multiplies an 8-bit value by 257, so that 255 reaches 65535, and narrowing keeps the
 * whole part of a division by 256. The round trip is exact because 257 * x / 256 is x plus x /
 * 256, and that second part stays below one for each x up to 255: 200 becomes 51400, which divides
 * to 200.78 and drops to 200.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "export/bit_depth.hpp"

namespace lumarix {
namespace {

// A 256 x 1 image holding every 8-bit value in each channel (shifted per channel).
RgbImage every_value() {
    cv::Mat m(1, 256, CV_8UC3);
    for (int x = 0; x < 256; ++x) {
        m.at<cv::Vec3b>(0, x) =
            cv::Vec3b(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(255 - x),
                      static_cast<std::uint8_t>((x * 7) % 256));
    }
    return RgbImage::adopt(std::move(m));
}

TEST(BitDepth, KnownValues) {
    struct Case {
        std::uint8_t in;
        std::uint16_t out;
    };
    for (const Case c : {Case{0, 0}, Case{1, 257}, Case{128, 32896}, Case{255, 65535}}) {
        cv::Mat m(1, 1, CV_8UC3, cv::Scalar(c.in, c.in, c.in));
        const cv::Mat deep = to_16bit(RgbImage::adopt(std::move(m)));
        ASSERT_EQ(deep.type(), CV_16UC3);
        EXPECT_EQ(deep.at<cv::Vec3w>(0, 0), cv::Vec3w(c.out, c.out, c.out)) << int(c.in);
    }
}

TEST(BitDepth, EveryValueScalesBy257AndComesBackExactly) {
    const RgbImage image = every_value();
    const cv::Mat deep = to_16bit(image);
    for (int x = 0; x < 256; ++x) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(deep.at<cv::Vec3w>(0, x)[c], image.row(0)[x * 3 + c] * 257);
        }
    }
    EXPECT_TRUE(from_16bit(deep) == image);
}

TEST(BitDepth, DividingDropsTheRemainder) {
    cv::Mat deep(1, 1, CV_16UC3, cv::Scalar(255, 256, 65535));
    // 255 and 256 sit on either side of the first step. Rounding to nearest would turn 255 into 1,
    // and dividing by 257 would turn 256 into 0.
    const RgbImage back = from_16bit(deep);
    EXPECT_EQ(back.row(0)[0], 0);
    EXPECT_EQ(back.row(0)[1], 1);
    EXPECT_EQ(back.row(0)[2], 255);
    EXPECT_THROW(from_16bit(cv::Mat(1, 1, CV_8UC3)), std::invalid_argument);
}

}  // namespace
}  // namespace lumarix
