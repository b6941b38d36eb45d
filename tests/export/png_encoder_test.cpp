#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/bit_depth.hpp"
#include "export/chunked_deflate.hpp"
#include "export/image_encoding.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_encoder.hpp"
#include "tests/export/reference_decoders.hpp"
#include "tests/support/test_images.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The pixels of `image` at `bits` per sample, as the encoder takes them.
cv::Mat pixels_at(const RgbImage& image, int bits) {
    return bits == 8 ? image.mat() : to_16bit(image);
}

std::size_t data_size(const cv::Mat& pixels) {
    return static_cast<std::size_t>(pixels.rows) * (1 + pixels.cols * pixels.elemSize());
}

struct Size {
    int width, height;
    const char* what;
};

// Sizes whose rows meet the 1 MiB deflate chunks in different ways.
constexpr Size kSizes[] = {
    {1, 1, "one pixel"},
    {37, 23, "a few rows in one chunk"},
    {1, 300'000, "one column: many rows a chunk, chunks cut between and inside rows"},
    {1001, 700, "rows of 3004 or 6007 bytes across chunk boundaries"},
    {350'000, 2, "rows longer than a chunk"},
};

void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

class PngSizes : public ::testing::TestWithParam<Size> {};

// libpng reads back every sample; the chunks are the signature's IHDR, IDATs and IEND with
// right CRCs, and the image data is one zlib stream of a type byte and a row's bytes per row.
TEST_P(PngSizes, LibpngReadsBackEverySample) {
    const Size size = GetParam();
    const RgbImage image = test::pattern_image(size.width, size.height, 3);
    for (const int bits : {8, 16}) {
        const cv::Mat pixels = pixels_at(image, bits);
        const Bytes png = encode_png(rows_of(pixels), 0);
        const cv::Mat decoded = test::decode_with_libpng(png);
        ASSERT_EQ(decoded.type(), pixels.type()) << size.what;
        ASSERT_EQ(decoded.size(), pixels.size()) << size.what;
        EXPECT_EQ(cv::norm(decoded, pixels, cv::NORM_INF), 0.0) << size.what << ", " << bits;

        const std::vector<test::PngChunk> chunks = test::png_chunks(png);
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks.back().type, "IEND");
        EXPECT_TRUE(chunks.back().data.empty());
        const std::size_t idats = chunks.size() - 2;
        EXPECT_EQ(idats, (data_size(pixels) + kDeflateChunkBytes - 1) / kDeflateChunkBytes);
        for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");
        const Bytes& ihdr = chunks.front().data;
        ASSERT_EQ(ihdr.size(), 13u);
        EXPECT_EQ(ihdr[8], bits);
        EXPECT_EQ(ihdr[9], 2);   // R,G,B
        EXPECT_EQ(ihdr[12], 0);  // not interlaced

        const Bytes data = test::inflate_png_data(png, data_size(pixels));
        for (int y = 0; y < pixels.rows; ++y) {
            EXPECT_LE(data[y * (1 + pixels.cols * pixels.elemSize())], 4) << "row " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngSizes, ::testing::ValuesIn(kSizes), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

TEST(PngEncoder, TheBytesAreTheSameForAnyWorkerCount) {
    const RgbImage image = test::veined_rgb(700, 1001, 2);
    for (const int bits : {8, 16}) {
        const cv::Mat pixels = pixels_at(image, bits);
        const Bytes one = encode_png(rows_of(pixels), 1);
        ASSERT_GT(test::png_chunks(one).size(), 4u);  // several chunks
        for (const int workers : {2, 3, 7, 16}) {
            EXPECT_EQ(encode_png(rows_of(pixels), workers), one) << bits << " bits, " << workers;
        }
    }
}

// The type byte of each row of a PNG's image data.
std::vector<int> row_filters(const Bytes& png, const cv::Mat& pixels) {
    const Bytes data = test::inflate_png_data(png, data_size(pixels));
    std::vector<int> types;
    for (int y = 0; y < pixels.rows; ++y)
        types.push_back(data[y * (1 + pixels.cols * pixels.elemSize())]);
    return types;
}

Bytes opencv_png(const cv::Mat& rgb) {
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    Bytes bytes;
    cv::imencode(".png", bgr, bytes, {cv::IMWRITE_PNG_COMPRESSION, 6});
    return bytes;
}

// The rows take libpng's adaptive filters, and the file is no more than 0.5% larger than
// OpenCV's (libpng at level 6) though it is deflated in primed pieces.
TEST(PngEncoder, FiltersAreLibpngsAdaptiveChoiceAndTheFileIsNoLarger) {
    const RgbImage images[] = {
        test::veined_rgb(900, 1200, 4),
        test::random_rgb(90, 120, 5),
        test::pattern_image(130, 70, 6),
        test::make_rgb(200, 150,
                       [](int y, int x) {
                           return cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(y),
                                            static_cast<uchar>((x + y) / 2));
                       }),
    };
    for (const RgbImage& image : images) {
        for (const int bits : {8, 16}) {
            const cv::Mat pixels = pixels_at(image, bits);
            const Bytes ours = encode_png(rows_of(pixels), 4);
            const Bytes theirs = opencv_png(pixels);
            EXPECT_EQ(row_filters(ours, pixels), row_filters(theirs, pixels))
                << image.cols() << " x " << image.rows() << ", " << bits << " bits";
            EXPECT_LE(static_cast<double>(ours.size()), 1.005 * static_cast<double>(theirs.size()))
                << image.cols() << " x " << image.rows() << ", " << bits << " bits";
        }
    }
}

}  // namespace
}  // namespace lumarix
