/*
 * Checks TGA decoding on generated files and on short hand-written byte arrays. The parameterised
 * tests turn one small image into a file with make_tga, once per variant, and pass the bytes to
 * decode_image_bytes: whole, cut short, or with bits flipped. The plain tests after them spell out
 * headers and pixels byte by byte for cases make_tga does not write, such as 15/16-bit pixels and
 * a run that is too long. Failures are expected as ImageDecodeError, so another exception type
 * fails a test.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "export/image_decoding.hpp"
#include "tests/export/tga_fixture.hpp"

namespace lumarix {
namespace {

using test::expected_tga_pixels;
using test::make_tga;
using test::TgaKind;
using test::TgaVariant;

// A 9 x 6 image of six colours in runs and singles, so that run-length packets of both kinds
// appear, and no two rows or columns are alike.
RgbImage few_colours() {
    const cv::Vec3b colours[] = {{0, 0, 0},     {255, 255, 255}, {200, 30, 10},
                                 {12, 180, 90}, {40, 60, 250},   {128, 128, 1}};
    cv::Mat m(6, 9, CV_8UC3);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The first four pixels of a row share colour y and form a run. From x = 4 the index
            // moves by 5 per pixel, which modulo 6 always changes the colour, so neighbours there
            // differ. Row 0 uses colours 0 0 0 0 2 1 0 5 4.
            const int run = x < 4 ? y : (x * 5 + y * 3);
            m.at<cv::Vec3b>(y, x) = colours[run % 6];
        }
    }
    return RgbImage::adopt(std::move(m));
}

// The loops give 5 kinds x 2 encodings x 2 origins = 20 variants. Right-to-left storage is added
// for just two of them, one raw and one run-length.
std::vector<TgaVariant> all_variants() {
    std::vector<TgaVariant> variants;
    for (TgaKind kind : {TgaKind::TrueColour24, TgaKind::TrueColour32, TgaKind::Grey8,
                         TgaKind::Mapped24, TgaKind::Mapped32}) {
        for (bool rle : {false, true}) {
            for (bool top : {false, true}) variants.push_back({kind, rle, top});
        }
    }
    variants.push_back({TgaKind::TrueColour24, false, true, true});
    variants.push_back({TgaKind::Mapped24, true, false, true});
    return variants;
}

class TgaDecoding : public ::testing::TestWithParam<TgaVariant> {};

TEST_P(TgaDecoding, GivesTheStoredPixels) {
    const RgbImage image = few_colours();
    const auto bytes = make_tga(image, GetParam());
    const RgbImage decoded = decode_image_bytes(bytes);
    // The expected pixels depend on the kind alone, so origin, direction and packing must leave no
    // trace in the result, and stored alpha must not alter the colours.
    EXPECT_TRUE(decoded == expected_tga_pixels(image, GetParam().kind));
}

// A short file must fail: the decoder would otherwise fill the missing pixels from memory it
// never wrote.
TEST_P(TgaDecoding, EveryTruncationFails) {
    const auto bytes = make_tga(few_colours(), GetParam());
    // make_tga ends the file at the last pixel, so even a cut of one byte removes pixel data. A
    // trailing footer in the fixture would break this loop.
    for (std::size_t length = 1; length < bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + length);
        EXPECT_THROW(decode_image_bytes(cut), ImageDecodeError) << "length " << length;
    }
}

TEST_P(TgaDecoding, CorruptBytesGiveAnErrorOrAnImageOfTheDeclaredSize) {
    const auto original = make_tga(few_colours(), GetParam());
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 random(3);
    for (int trial = 0; trial < 300; ++trial) {
        auto bytes = original;
        for (int k = 0; k < 3; ++k) bytes[random() % bytes.size()] ^= 1u << (random() % 8);
        try {
            const RgbImage decoded = decode_image_bytes(bytes);
            // The size is read from the damaged bytes, not the original, because a flip may have
            // hit the header and declared another valid size.
            EXPECT_EQ(decoded.cols(), bytes[12] | (bytes[13] << 8));
            EXPECT_EQ(decoded.rows(), bytes[14] | (bytes[15] << 8));
        } catch (const ImageDecodeError&) {
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, TgaDecoding, ::testing::ValuesIn(all_variants()),
                         [](const auto& info) { return info.param.name(); });

TEST(TgaDecodingLimits, ARunPastTheLastPixelIsCutThere) {
    // 2 x 1 true-colour, one repeat packet of 5 pixels.
    const std::vector<std::uint8_t> bytes = {0, 0, 10, 0, 0, 0,  0,    0,    0, 0, 0,
                                             0, 2, 0,  1, 0, 24, 0x20, 0x84, 3, 2, 1};
    // 0x84 is the repeat flag plus 4, meaning 5 pixels where the image has room for 2. The stored
    // 3, 2, 1 is B, G, R, so red is 1 and blue 3 in both pixels; row(0)[5] is the second one's
    // blue.
    const RgbImage decoded = decode_image_bytes(bytes);
    ASSERT_EQ(decoded.cols(), 2);
    EXPECT_EQ(decoded.row(0)[0], 1);
    EXPECT_EQ(decoded.row(0)[2], 3);
    EXPECT_EQ(decoded.row(0)[5], 3);
}

// 15/16-bit pixels and colour maps carry five bits per channel, widened as c * 255 / 31; grey
// with alpha keeps its grey.
TEST(TgaDecodingLimits, SixteenBitPixelsAndMaps) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> rgb;  // the two decoded pixels
    };
    // 16 * 255 / 31 gives 131 and 2 * 255 / 31 gives 16, both rounded down. In the mapped case the
    // indices are 1 then 0, so green comes before red although the map lists red first.
    const std::vector<Case> cases = {
        {"true-colour 16",
         {0,    0,    2,    0,   0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0x20,  //
          0xff, 0x7f, 0x1f, 0x00},  // white, then blue 31
         {255, 255, 255, 0, 0, 255}},
        {"true-colour 15, run-length",
         {0,    0,    10,  0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 15, 0x20,  //
          0x81, 0x50, 0x40},  // two of r 16, g 2, b 16
         {131, 16, 131, 131, 16, 131}},
        {"mapped, 16-bit map",
         {0,    1,    1,    0,    0, 2, 0, 16, 0, 0, 0, 0, 2, 0, 1, 0, 8, 0x20,  //
          0x00, 0x7c, 0xe0, 0x03,                                                // red, green
          1,    0},
         {0, 255, 0, 255, 0, 0}},
        {"grey with alpha",
         {0,  0, 3,   0,  0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 0x28,  //
          77, 0, 200, 255},
         {77, 77, 77, 200, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbImage decoded = decode_image_bytes(c.bytes);
        ASSERT_EQ(decoded.cols(), 2);
        ASSERT_EQ(decoded.rows(), 1);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded.row(0), decoded.row(0) + 6), c.rgb);
        const std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.end() - 1);
        EXPECT_THROW(decode_image_bytes(cut), ImageDecodeError);
    }
}

TEST(TgaDecodingLimits, AnUnsupportedDepthFails) {
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 12, 0};
    // The extra bytes hold more than the single pixel needs, so the failure comes from the depth
    // of 12 and not from missing data.
    bytes.resize(bytes.size() + 8, 0);
    EXPECT_THROW(decode_image_bytes(bytes), ImageDecodeError);
}

}  // namespace
}  // namespace lumarix
