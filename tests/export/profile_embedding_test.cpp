#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "colour/icc_profiles.hpp"
#include "export/formats.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "export/profile_embedding.hpp"
#include "tests/export/profile_readers.hpp"
#include "tests/export/reference_decoders.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr Profile kProfiles[] = {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto};

Bytes as_bytes(std::span<const std::uint8_t> s) {
    return {s.begin(), s.end()};
}

struct Written {
    std::string_view format;
    int bits;
};
constexpr Written kCarriers[] = {
    {kFormatPng, 8}, {kFormatPng, 16}, {kFormatJpeg, 8}, {kFormatTiff, 8}, {kFormatTiff, 16}};

fs::path write(const test::TempFolder& folder, const RgbImage& image, const Written& w,
               EmbeddedProfile profile, const std::string& name) {
    const FormatRecord& record = format_at(w.format);
    const fs::path path = folder.path() / (name + std::to_string(w.bits) + std::string(record.ext));
    std::ostringstream console;
    write_image(image, path, record, w.bits == 16, 90, console, 0, profile);
    EXPECT_EQ(console.str(), "");
    return path;
}

// The profile each carrier holds, as its own reference library reads it: libpng's sRGB chunk
// for sRGB and iCCP for the others, libjpeg's assembled APP2 segments, libtiff's tag 34675.
// The pixels are those of the same image written without a profile.
TEST(ProfileEmbedding, EachCarrierHoldsTheWorkingProfileAndTheSamePixels) {
    const RgbImage image = test::pattern_image(97, 61);
    test::TempFolder folder;
    for (const Written& w : kCarriers) {
        const fs::path bare = write(folder, image, w, std::nullopt, "bare");
        const cv::Mat bare_pixels = cv::imread(bare.string(), cv::IMREAD_UNCHANGED);
        for (const Profile p : kProfiles) {
            const std::string what = std::string(w.format) + " " + std::to_string(w.bits) + " " +
                                     std::string(profile_key(p));
            const fs::path path = write(folder, image, w, p, std::string(profile_key(p)));
            const Bytes bytes = test::read_bytes(path);
            const Bytes icc = as_bytes(working_profile_icc(p));
            const FileType type = format_at(w.format).type;
            if (type == FileType::PNG) {
                const test::PngColourInfo info = test::png_colour_with_libpng(bytes);
                EXPECT_EQ(info.warnings, "") << what;
                EXPECT_EQ(info.srgb, p == Profile::sRGB) << what;
                if (p == Profile::sRGB) {
                    EXPECT_EQ(info.srgb_intent, 0) << what;
                    EXPECT_TRUE(info.icc.empty()) << what;
                } else {
                    EXPECT_EQ(info.icc, icc) << what;
                    EXPECT_EQ(info.iccp_name, working_profile_description(p)) << what;
                }
            } else if (type == FileType::JPEG) {
                EXPECT_EQ(test::jpeg_icc_with_libjpeg(bytes), icc) << what;
            } else {
                EXPECT_EQ(test::tiff_icc_with_libtiff(path), icc) << what;
            }
            const cv::Mat pixels = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
            ASSERT_EQ(pixels.size(), bare_pixels.size()) << what;
            EXPECT_EQ(cv::norm(pixels, bare_pixels, cv::NORM_INF), 0.0) << what;
        }
        // Without a profile the files say nothing of their colours, as before.
        const Bytes bare_bytes = test::read_bytes(bare);
        if (format_at(w.format).type == FileType::PNG) {
            std::vector<std::string> types;
            for (const test::PngChunk& c : test::png_chunks(bare_bytes)) {
                if (types.empty() || types.back() != c.type) types.push_back(c.type);
            }
            EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        } else if (format_at(w.format).type == FileType::JPEG) {
            EXPECT_EQ(test::jpeg_icc_with_libjpeg(bare_bytes), std::nullopt);
        } else {
            EXPECT_TRUE(test::tiff_icc_with_libtiff(bare).empty());
        }
    }
}

// TGA and BMP have no place for a profile: their files are the same with or without one, and a
// profile other than sRGB is reported as lost there, so that callers can warn.
TEST(ProfileEmbedding, TgaAndBmpCarryNoneAndSaySo) {
    const RgbImage image = test::pattern_image(33, 20);
    for (const FormatEntry& entry : FORMATS) {
        const FileType type = entry.record.type;
        const bool carrier = type != FileType::TGA && type != FileType::BMP;
        EXPECT_EQ(format_carries_profile(type), carrier) << entry.key;
        for (const Profile p : kProfiles) {
            EXPECT_EQ(profile_lost_in(type, p), !carrier && p != Profile::sRGB) << entry.key;
            if (!carrier) {
                EXPECT_EQ(encode_8bit(image, type, 95, 0, p), encode_8bit(image, type, 95, 0));
            }
        }
    }
}

// A profile longer than one APP2 segment holds is cut into numbered segments that libjpeg joins
// again; the image data is untouched, and a profile that would need more than 255 is refused.
TEST(ProfileEmbedding, JpegProfilesSpanSeveralSegments) {
    const Bytes jpeg = encode_8bit(test::pattern_image(40, 30), FileType::JPEG, 90);
    std::mt19937 gen(5);
    for (const std::size_t size : {std::size_t{1}, kJpegIccBytesPerSegment,
                                   kJpegIccBytesPerSegment + 1, 3 * kJpegIccBytesPerSegment - 7}) {
        Bytes icc(size);
        for (auto& b : icc) b = static_cast<std::uint8_t>(gen());
        const Bytes tagged = with_jpeg_icc(jpeg, icc);
        EXPECT_EQ(test::jpeg_icc_with_libjpeg(tagged), icc) << size;
        EXPECT_EQ(tagged.size(),
                  jpeg.size() + icc.size() +
                      18 * ((size + kJpegIccBytesPerSegment - 1) / kJpegIccBytesPerSegment))
            << size;
        const cv::Mat a = cv::imdecode(tagged, cv::IMREAD_COLOR);
        const cv::Mat b = cv::imdecode(jpeg, cv::IMREAD_COLOR);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0) << size;
    }
    EXPECT_THROW(with_jpeg_icc(jpeg, Bytes(255 * kJpegIccBytesPerSegment + 1)),
                 std::invalid_argument);
    EXPECT_THROW(with_jpeg_icc(Bytes{0x89, 'P', 'N', 'G'}, Bytes(10)), std::invalid_argument);
}

}  // namespace
}  // namespace lumarix
