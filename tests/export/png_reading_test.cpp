// Our PNG reader against OpenCV's reading of the same files, sample for sample.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "colour/rgb_image.hpp"
#include "export/decode_error.hpp"
#include "export/image_decoding.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_decoder.hpp"
#include "export/png_encoder.hpp"
#include "tests/export/png_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::PngKind;

cv::Mat opencv_rgb(const Bytes& bytes) {
    const cv::Mat bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::Mat rgb;
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

bool same_samples(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

std::vector<PngKind> kinds_of_file() {
    std::vector<PngKind> kinds;
    const std::pair<int, int> types_and_depths[] = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                                    {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                                    {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};
    for (const auto& [type, depth] : types_and_depths) {
        for (const int filters : {0x08, 0x10, 0x20, 0x40, 0x80, 0xf8}) {
            kinds.push_back({type, depth, 13, 7, filters});
        }
        kinds.push_back({type, depth, 1, 1});
        kinds.push_back({type, depth, 1, 9});
        kinds.push_back({type, depth, 9, 1});
        kinds.push_back({type, depth, 37, 5, 0xf8, false, true});
        kinds.push_back({type, depth, 37, 5, 0xf8, true});  // left to OpenCV
    }
    kinds.push_back({3, 8, 31, 6, 0xf8, false, false, 5});
    kinds.push_back({3, 4, 31, 6, 0xf8, false, true, 3});
    kinds.push_back({2, 8, 1023, 70, 0xf8, false, false, 0, 0});   // stored blocks
    kinds.push_back({6, 8, 4001, 300, 0xf8, false, false, 0, 1});  // many IDAT chunks
    return kinds;
}

class PngReading : public ::testing::TestWithParam<PngKind> {};

TEST_P(PngReading, GivesOpenCvsSamples) {
    const Bytes bytes = test::make_png(GetParam());
    const cv::Mat expected = opencv_rgb(bytes);
    ASSERT_FALSE(expected.empty());
    for (const int workers : {1, 3}) {
        EXPECT_TRUE(same_samples(decode_image_bytes(bytes, {}, workers).mat(), expected));
    }
    // Every kind but the interlaced is read by our reader, not left to OpenCV.
    const std::optional<RgbImage> ours = decode_png(bytes, 2);
    EXPECT_EQ(ours.has_value(), !GetParam().interlaced);
    if (ours) {
        EXPECT_TRUE(same_samples(ours->mat(), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngReading, ::testing::ValuesIn(kinds_of_file()),
                         [](const auto& info) { return info.param.name(); });

TEST(PngReading, ReadsOurOwnEncodersFiles) {
    const RgbImage image = test::noise_image(701, 333);
    const Bytes bytes = encode_png(rows_of(image.mat()), 4);
    const std::optional<RgbImage> ours = decode_png(bytes, 4);
    ASSERT_TRUE(ours);
    EXPECT_TRUE(*ours == image);
}

// Damage of each kind is refused, as OpenCV refuses it, or read as OpenCV reads it.
TEST(PngReading, DamagedFilesGetOpenCvsAnswer) {
    const Bytes good = test::make_png({2, 8, 64, 48, 0xf8});
    std::vector<std::pair<std::string, Bytes>> damaged;
    for (const std::size_t cut :
         {good.size() - 1, good.size() - 13, good.size() / 2, std::size_t{40}}) {
        damaged.emplace_back("cut at " + std::to_string(cut),
                             Bytes(good.begin(), good.begin() + cut));
    }
    for (const std::size_t at : {good.size() / 2, good.size() - 20, std::size_t{20}}) {
        Bytes flipped = good;
        flipped[at] ^= 0x10;
        damaged.emplace_back("byte flipped at " + std::to_string(at), flipped);
    }
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(decode_png(bytes, 2));
        const cv::Mat expected = opencv_rgb(bytes);
        try {
            const RgbImage read = decode_image_bytes(bytes);
            EXPECT_TRUE(same_samples(read.mat(), expected));
        } catch (const ImageDecodeError&) {
            EXPECT_TRUE(expected.empty());
        }
    }
}

}  // namespace
}  // namespace lumarix
