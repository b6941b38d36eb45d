#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/bit_depth.hpp"
#include "export/chunked_deflate.hpp"
#include "export/image_encoding.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_decoder.hpp"
#include "export/png_encoder.hpp"
#include "matching/full_resolution.hpp"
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
// right CRCs, and the image data is one zlib stream of a type byte and a row's bytes per row:
// in one IDAT a chunk for noise, in one IDAT for nearly flat bands, in either for a pattern
// (which the filters make flat or nearly so).
TEST_P(PngSizes, LibpngReadsBackEverySample) {
    const Size size = GetParam();
    enum Kind { pattern, noise, flat };
    for (const Kind kind : {pattern, noise, flat}) {
        for (const int bits : {8, 16}) {
            const RgbImage image =
                kind == pattern ? test::pattern_image(size.width, size.height, 3)
                : kind == noise
                    ? test::noise_image(size.width, size.height, 3)
                    : test::make_rgb(size.height, size.width, [](int y, int x) {
                          return cv::Vec3b(static_cast<uchar>(40 + 10 * ((x + y) / 50 % 8)), 90,
                                           160);
                      });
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
            const std::size_t pieces =
                (data_size(pixels) + kDeflateChunkBytes - 1) / kDeflateChunkBytes;
            if (kind == pattern) {
                EXPECT_TRUE(idats == pieces || idats == 1) << size.what << ", " << bits;
            } else {
                EXPECT_EQ(idats, kind == flat ? 1 : pieces)
                    << size.what << ", " << bits << (kind == flat ? ", flat" : ", noise");
            }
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

// A picture of samples/ read as R,G,B.
cv::Mat sample_rgb(const char* name) {
    const cv::Mat bgr = cv::imread(std::string(LUMARIX_SOURCE_DIR "/samples/") + name);
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

cv::Mat enlarged(const cv::Mat& rgb, int width, int height) {
    cv::Mat big;
    cv::resize(rgb, big, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return big;
}

cv::Mat grey_rgb(const cv::Mat& rgb) {
    cv::Mat grey, out;
    cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(grey, out, cv::COLOR_GRAY2RGB);
    return out;
}

// R,G,B with an alpha that falls from opaque at the top to clear at the bottom.
cv::Mat with_alpha(const cv::Mat& rgb) {
    cv::Mat rgba;
    cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
    for (int y = 0; y < rgba.rows; ++y) {
        const auto a = static_cast<uchar>(255 - 255 * y / std::max(1, rgba.rows - 1));
        for (int x = 0; x < rgba.cols; ++x) rgba.at<cv::Vec4b>(y, x)[3] = a;
    }
    return rgba;
}

struct SizeCase {
    const char* name;
    int bits;
    std::function<cv::Mat()> pixels;  // 8-bit R,G,B or R,G,B,A
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name << ", " << c.bits << " bits";
}

cv::Mat at_bits(const cv::Mat& pixels, int bits) {
    if (bits == 8) return pixels;
    cv::Mat deep;
    pixels.convertTo(deep, pixels.channels() == 4 ? CV_16UC4 : CV_16UC3, 257.0);
    return deep;
}

// Small and large, smooth and photographic, noisy and flat, grey and colour, with and without
// alpha: the images on which libdeflate at level 6 alone was over 0.5% longer than libpng are
// the first two, a matched result of samples/ and a smooth enlargement, and the flat and the
// gradient ones. On nearly flat data (the flat ones, an enlarged graphic of pale bands) each
// 1 MiB piece deflates to some hundred bytes, to which its IDAT, flush and code tables add some
// 27: written in pieces, the flat 16-bit rows were 1.2% longer and the graphic 2% longer.
const SizeCase kSizeCases[] = {
    {"samples_result_480x360", 8,
     [] {
         return process_multicore(RgbImage::adopt(sample_rgb("reference_marble.png")),
                                  RgbImage::adopt(sample_rgb("target_plain.png")), MatchParams{}, 4)
             .mat();
     }},
    {"target_cubic_3200x2400", 8,
     [] { return enlarged(sample_rgb("target_plain.png"), 3200, 2400); }},
    {"target_480x360", 8, [] { return sample_rgb("target_plain.png"); }},
    {"reference_cubic_1280x960", 8,
     [] { return enlarged(sample_rgb("reference_marble.png"), 1280, 960); }},
    {"grey_reference_cubic_1600x1200", 8,
     [] { return grey_rgb(enlarged(sample_rgb("reference_marble.png"), 1600, 1200)); }},
    {"veined_1200x900", 8, [] { return test::veined_rgb(900, 1200, 4).mat(); }},
    {"grey_veined_640x480", 8, [] { return grey_rgb(test::veined_rgb(480, 640, 7).mat()); }},
    {"noise_640x480", 8, [] { return test::random_rgb(480, 640, 5).mat(); }},
    {"flat_1000x1000", 8,
     [] { return test::uniform_rgb(1000, 1000, cv::Vec3b(30, 120, 200)).mat(); }},
    {"gradient_1500x1000", 8,
     [] {
         return test::make_rgb(1000, 1500,
                               [](int y, int x) {
                                   return cv::Vec3b(static_cast<uchar>(x * 255 / 1500),
                                                    static_cast<uchar>(y * 255 / 1000),
                                                    static_cast<uchar>((x + y) / 10));
                               })
             .mat();
     }},
    {"bands_cubic_3200x2400", 8,
     [] {
         return enlarged(test::make_rgb(240, 320,
                                        [](int, int x) {
                                            return x / 80 % 2 == 0 ? cv::Vec3b(220, 224, 218)
                                                                   : cv::Vec3b(230, 232, 225);
                                        })
                             .mat(),
                         3200, 2400);
     }},
    {"alpha_target_cubic_1600x1200", 8,
     [] { return with_alpha(enlarged(sample_rgb("target_plain.png"), 1600, 1200)); }},
    {"samples_result_480x360", 16,
     [] {
         return process_multicore(RgbImage::adopt(sample_rgb("reference_marble.png")),
                                  RgbImage::adopt(sample_rgb("target_plain.png")), MatchParams{}, 4)
             .mat();
     }},
    {"target_cubic_1600x1200", 16,
     [] { return enlarged(sample_rgb("target_plain.png"), 1600, 1200); }},
    {"noise_320x240", 16, [] { return test::random_rgb(240, 320, 8).mat(); }},
    {"flat_1000x1000", 16,
     [] { return test::uniform_rgb(1000, 1000, cv::Vec3b(30, 120, 200)).mat(); }},
    {"alpha_grey_veined_800x600", 16,
     [] { return with_alpha(grey_rgb(test::veined_rgb(600, 800, 9).mat())); }},
};

class PngSizeCases : public ::testing::TestWithParam<SizeCase> {};

// The file is at most 0.5% longer than OpenCV's at level 6 (libpng, one zlib stream) on every
// kind of image, and libpng reads it back.
TEST_P(PngSizeCases, TheFileIsNoLongerThanLibpngsAtLevel6) {
    const SizeCase& c = GetParam();
    const cv::Mat pixels = at_bits(c.pixels(), c.bits);
    ASSERT_FALSE(pixels.empty());
    const Bytes ours = encode_png(rows_of(pixels), 4);
    cv::Mat bgr;
    cv::cvtColor(pixels, bgr, pixels.channels() == 4 ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
    Bytes theirs;
    cv::imencode(".png", bgr, theirs, {cv::IMWRITE_PNG_COMPRESSION, 6});
    EXPECT_LE(static_cast<double>(ours.size()), 1.005 * static_cast<double>(theirs.size()))
        << ours.size() << " bytes against " << theirs.size();
    cv::Mat read_back;
    cv::cvtColor(cv::imdecode(ours, cv::IMREAD_UNCHANGED), read_back,
                 pixels.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
    ASSERT_EQ(read_back.type(), pixels.type());
    EXPECT_EQ(cv::norm(read_back, pixels, cv::NORM_INF), 0.0);
    // Our reader too, whether the data is in pieces or one stream: the samples as stored.
    const std::optional<PngRows> rows = read_png_rows(ours, 4);
    ASSERT_TRUE(rows.has_value());
    std::vector<std::uint8_t> stored(pixels.cols * pixels.elemSize());
    for (int y = 0; y < pixels.rows; ++y) {
        for (std::size_t i = 0; i < stored.size(); ++i) {
            stored[i] = c.bits == 8
                            ? pixels.ptr<std::uint8_t>(y)[i]
                            : static_cast<std::uint8_t>(pixels.ptr<std::uint16_t>(y)[i / 2] >>
                                                        (i % 2 == 0 ? 8 : 0));
        }
        ASSERT_EQ(
            std::memcmp(rows->row(static_cast<std::uint32_t>(y)), stored.data(), stored.size()), 0)
            << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, PngSizeCases, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" +
                                    std::to_string(info.param.bits);
                         });

}  // namespace
}  // namespace lumarix
