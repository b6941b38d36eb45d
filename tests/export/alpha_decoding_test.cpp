// Reading the alpha plane beside the colours: the memory it takes besides them is checked like
// the colours' own, and a file without alpha is not read a second time for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "export/alpha_decoding.hpp"

namespace lumarix {
namespace {

std::vector<std::uint8_t> png_of(const cv::Mat& pixels) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(".png", pixels, bytes));
    return bytes;
}

TEST(AlphaDecoding, TheAlphaIsReadOnlyWhenTheMemoryForItIsFree) {
    constexpr int kRows = 300, kCols = 400;
    constexpr std::uint64_t kPixels = std::uint64_t{kRows} * kCols;
    // Plain pixels, so that the file is small beside the pixels it holds.
    const std::vector<std::uint8_t> rgba =
        png_of(cv::Mat(kRows, kCols, CV_8UC4, cv::Scalar(9, 8, 7, 77)));
    const std::vector<std::uint8_t> rgb =
        png_of(cv::Mat(kRows, kCols, CV_8UC3, cv::Scalar(9, 8, 7)));
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* file;
        std::uint64_t free_per_pixel;
        bool refused;
        bool has_alpha;
    };
    const Case cases[] = {
        {"alpha with room for it", &rgba, 40, false, true},
        {"alpha without room for it", &rgba, 8, true, false},
        {"no alpha, with as little room", &rgb, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodeLimits limits{kMaxImagePixels, kPixels * c.free_per_pixel};
        // The colours alone are read within the same memory.
        ASSERT_NO_THROW(decode_bytes_in_profile(*c.file, Profile::sRGB, limits, 1));
        if (c.refused) {
            try {
                decode_bytes_in_profile_with_alpha(*c.file, Profile::sRGB, limits, 1);
                ADD_FAILURE() << "read without the memory for its alpha";
            } catch (const ImageDecodeError& e) {
                EXPECT_NE(std::string(e.what()).find("alpha"), std::string::npos) << e.what();
            }
            continue;
        }
        const DecodedWithAlpha read =
            decode_bytes_in_profile_with_alpha(*c.file, Profile::sRGB, limits, 1);
        ASSERT_EQ(static_cast<bool>(read.alpha), c.has_alpha);
        if (c.has_alpha) {
            EXPECT_EQ(cv::countNonZero(*read.alpha != 77), 0);
            EXPECT_EQ(read.alpha->size(), cv::Size(kCols, kRows));
        }
    }
}

}  // namespace
}  // namespace lumarix
