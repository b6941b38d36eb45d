#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "export/bit_depth.hpp"
#include "export/formats.hpp"
#include "export/image_writing.hpp"
#include "tests/export/reference_decoders.hpp"
#include "tests/support/test_images.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;

// ImageMagick, a reader of its own beside libpng and libtiff, gets every sample of the PNG and
// TIFF files that a save writes, at 8 and 16 bits.
TEST(ImageMagickReading, EverySampleOfEverySavedPngAndTiff) {
    const RgbImage image = test::veined_rgb(260, 1500, 8);  // a few PNG chunks at 16 bits
    test::TempFolder folder;
    for (const std::string_view key : {kFormatPng, kFormatTiff}) {
        for (const int bits : {8, 16}) {
            const FormatRecord& record = format_at(key);
            const fs::path path =
                folder.path() / ("out" + std::to_string(bits) + std::string(record.ext));
            std::ostringstream console;
            write_image(image, path, record, bits == 16, 95, console);
            const std::optional<cv::Mat> read = test::decode_with_imagemagick(path, bits);
            if (!read) GTEST_SKIP() << "ImageMagick's convert is not installed";
            const cv::Mat expected = bits == 8 ? image.mat() : to_16bit(image);
            ASSERT_EQ(read->size(), expected.size());
            EXPECT_EQ(cv::norm(*read, expected, cv::NORM_INF), 0.0) << key << ", " << bits;
            EXPECT_EQ(console.str(), "");
        }
    }
}

}  // namespace
}  // namespace lumarix
