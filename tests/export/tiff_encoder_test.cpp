/*
 * Checks the TIFF encoder against libtiff, used directly for reading and through OpenCV for
 * writing. Each test makes an image, brings it to 8 or 16 bits with pixels_at, and encodes it
 * through rows_of and encode_tiff. The results are then judged by the directory fields and samples
 * libtiff reads back, by byte equality across worker counts, and by comparison with the file
 * OpenCV produces. The chosen widths put rows on both sides of 4 KiB, where the strip layout
 * changes.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/bit_depth.hpp"
#include "export/pixel_rows.hpp"
#include "export/tiff_encoder.hpp"
#include "tests/export/reference_decoders.hpp"
#include "tests/support/test_images.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

cv::Mat pixels_at(const RgbImage& image, int bits) {
    return bits == 8 ? image.mat() : to_16bit(image);
}

// The expected strip heights are written out per depth, since 16-bit rows are twice as long. For
// width 5, 262144 / 15 gives 17476 rows and 262144 / 30 gives 8738; an image with fewer rows than
// would fit gets its own height.
struct Size {
    int width, height;
    int rows_per_strip_8, rows_per_strip_16;
};

// Strips of gathered narrow rows and of single rows, one strip or many.
constexpr Size kSizes[] = {
    {1, 1, 1, 1},
    {1, 3000, 3000, 3000},       // gathered into one strip
    {5, 40'000, 17'476, 8'738},  // 15 or 30 bytes a row: several strips of 256 KiB
    {1365, 300, 64, 1},          // 4095 bytes a row: gathered; at 16 bits a strip each
    {1366, 300, 1, 1},           // 4098 bytes a row: a strip each
    {70'000, 2, 1, 1},           // rows longer than a gathered strip
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages instead of
// dumping the struct's bytes.
void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

class TiffSizes : public ::testing::TestWithParam<Size> {};

TEST_P(TiffSizes, LibtiffReadsBackEverySampleWithTheFieldsSet) {
    const Size size = GetParam();
    const RgbImage image = test::pattern_image(size.width, size.height, 2);
    test::TempFolder folder;
    for (const int bits : {8, 16}) {
        const cv::Mat pixels = pixels_at(image, bits);
        const PixelRows rows = rows_of(pixels);
        const int strip_rows = bits == 8 ? size.rows_per_strip_8 : size.rows_per_strip_16;
        // The strip height is checked on its own first, as the expected strip count below is
        // derived from it.
        EXPECT_EQ(tiff_rows_per_strip(rows), strip_rows);
        const fs::path path = folder.path() / (bits == 8 ? "t8.tif" : "t16.tif");
        test::write_bytes(path, encode_tiff(rows, 0));

        const test::TiffFields f = test::tiff_fields(path);
        EXPECT_EQ(f.width, static_cast<std::uint32_t>(size.width));
        EXPECT_EQ(f.height, static_cast<std::uint32_t>(size.height));
        EXPECT_EQ(f.bits, bits);
        EXPECT_EQ(f.samples, 3);
        EXPECT_EQ(f.compression, COMPRESSION_ADOBE_DEFLATE);
        EXPECT_EQ(f.predictor, PREDICTOR_HORIZONTAL);
        EXPECT_EQ(f.photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(f.planar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(f.rows_per_strip, static_cast<std::uint32_t>(strip_rows));
        // Rounded up, because the last strip may be partly filled: 40000 rows in strips of 17476
        // make 3.
        EXPECT_EQ(f.strips,
                  static_cast<std::uint32_t>((size.height + strip_rows - 1) / strip_rows));

        const cv::Mat decoded = test::decode_with_libtiff(path);
        // cv::norm needs both images to have the same type, so a mismatch has to stop the test
        // here.
        ASSERT_EQ(decoded.type(), pixels.type());
        // The infinity norm is the largest difference of any sample, so 0 means that all of them
        // match.
        EXPECT_EQ(cv::norm(decoded, pixels, cv::NORM_INF), 0.0)
            << size.width << " x " << size.height << ", " << bits << " bits";
    }
}

// Test names may not contain spaces, so this does not reuse the PrintTo form: "5x40000", not "5 x
// 40000".
INSTANTIATE_TEST_SUITE_P(Sizes, TiffSizes, ::testing::ValuesIn(kSizes), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

TEST(TiffEncoder, TheBytesAreTheSameForAnyWorkerCount) {
    // The first image is 1400 wide, 4200 bytes a row at 8 bits, and so gets a strip per row. The
    // second has rows of 1500 or 3000 bytes, which are gathered, so both layouts are tried with
    // several strips to share out.
    for (const RgbImage& image : {test::veined_rgb(300, 1400, 3), test::veined_rgb(900, 500, 4)}) {
        for (const int bits : {8, 16}) {
            const cv::Mat pixels = pixels_at(image, bits);
            const Bytes one = encode_tiff(rows_of(pixels), 1);
            for (const int workers : {2, 5, 16}) {
                EXPECT_EQ(encode_tiff(rows_of(pixels), workers), one) << bits << ", " << workers;
            }
        }
    }
}

// imencode takes B,G,R, so the channels are swapped first to have the file hold R,G,B like the
// encoder's. The 8 is libtiff's number for Adobe deflate, the compression the encoder is expected
// to use.
Bytes opencv_tiff(const cv::Mat& rgb) {
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    Bytes bytes;
    cv::imencode(".tif", bgr, bytes, {cv::IMWRITE_TIFF_COMPRESSION, 8});
    return bytes;
}

// With rows of 4 KiB or more the file is the one libtiff writes itself (through OpenCV) from
// the same pixels; with narrower rows, whose strips are gathered, it is no more than 0.5% larger.
TEST(TiffEncoder, TheFileIsLibtiffsOwnOrNoLarger) {
    struct Case {
        int width, height;
        bool libtiffs_own_8, libtiffs_own_16;
    };
    // The flags follow from the row length. Width 1500 gives 4500 and 9000 bytes, both over 4 KiB;
    // width 1000 gives 3000 and 6000, so only 16 bits matches; width 400 gives 1200 and 2400, so
    // neither does.
    for (const Case c : {Case{1500, 300, true, true}, Case{1000, 500, false, true},
                         Case{400, 900, false, false}}) {
        const RgbImage image = test::veined_rgb(c.height, c.width, 6);
        for (const int bits : {8, 16}) {
            const cv::Mat pixels = pixels_at(image, bits);
            const Bytes ours = encode_tiff(rows_of(pixels), 4);
            const Bytes theirs = opencv_tiff(pixels);
            // Byte equality also depends on the deflate output being the same, so both encoders
            // must compress with the same library and settings.
            if (bits == 8 ? c.libtiffs_own_8 : c.libtiffs_own_16) {
                EXPECT_EQ(ours, theirs) << c.width << " x " << c.height << ", " << bits;
            }
            EXPECT_LE(static_cast<double>(ours.size()), 1.005 * static_cast<double>(theirs.size()))
                << c.width << " x " << c.height << ", " << bits << " bits";
        }
    }
}

}  // namespace
}  // namespace lumarix
