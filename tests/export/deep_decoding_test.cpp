// Reading PNG and TIFF files of 16-bit and floating-point samples at full
// precision: against OpenCV's unchanged reading of the same files, the 8-bit
// files as the 8-bit reading gives them, damage and limits refused as that
// reading refuses them, and a carried profile converted at float precision.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include <lcms2.h>

#include "colour/deep_image.hpp"
#include "colour/icc_profiles.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "png_fixture.hpp"
#include "tiff_fixture.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;

// OpenCV's reading of the file with nothing changed, as R,G,B: grey repeated, alpha dropped.
cv::Mat unchanged_rgb(const Bytes& bytes) {
    // IMREAD_UNCHANGED keeps the 16-bit or float depth. Without it OpenCV would reduce the samples
    // to 8 bits, and the comparison would have no full-precision reference.
    const cv::Mat m = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    cv::Mat rgb;
    switch (m.channels()) {
        case 1:
            cv::cvtColor(m, rgb, cv::COLOR_GRAY2RGB);
            break;
        case 3:
            cv::cvtColor(m, rgb, cv::COLOR_BGR2RGB);
            break;
        case 4:
            cv::cvtColor(m, rgb, cv::COLOR_BGRA2RGB);
            break;
        default:
            // ADD_FAILURE records the failure and goes on, so an empty matrix is returned. The
            // size assertion in the caller then ends that test before the samples are compared.
            ADD_FAILURE() << m.channels() << " channels";
    }
    return rgb;
}

// One generated file, with the matrix type that its reading must have. The type also decides which
// checks apply to it.
struct DeepFile {
    std::string name;
    Bytes bytes;
    int type;  // of the deep image expected
};

// Gives 17 files: 8 PNG (four colour types, each plain and interlaced) and 9 TIFF.
std::vector<DeepFile> deep_files() {
    std::vector<DeepFile> files;
    // Colour type 3, the palette, is absent because PNG allows it no more than 8 bits.
    for (const int colour_type : {0, 2, 4, 6}) {
        for (const bool interlaced : {false, true}) {
            test::PngKind k{.colour_type = colour_type, .bit_depth = 16, .interlaced = interlaced};
            files.push_back({"PNG " + k.name(), test::make_png(k, 3), CV_16UC3});
        }
    }
    const test::TiffKind tiffs[] = {
        {.bits = 16},
        {.grey = true, .bits = 16},
        {.bits = 16, .extra = 2},
        {.bits = 16, .compression = 8, .predictor = 2, .tile = 16},
        {.bits = 32},
        {.grey = true, .bits = 32},
        {.bits = 32, .extra = 0},
        {.bits = 32, .compression = 8, .predictor = 3},
        {.bits = 32, .tile = 16},
    };
    for (const test::TiffKind& k : tiffs) {
        // Three channels are expected of grey files and of files with an extra sample too, since
        // the deep image is always compared as R,G,B.
        files.push_back(
            {"TIFF " + k.name(), test::make_tiff(k, 5), k.bits == 32 ? CV_32FC3 : CV_16UC3});
    }
    return files;
}

TEST(DeepDecoding, SamplesAreReadAtFullPrecision) {
    for (const DeepFile& f : deep_files()) {
        SCOPED_TRACE(f.name);
        const ImageSamples read = decode_samples_bytes(f.bytes, {}, 3);
        ASSERT_TRUE(read.is_deep());
        // A reading fills one of the two images, so a deep one must leave the 8-bit one empty.
        EXPECT_TRUE(read.rgb.empty());
        ASSERT_EQ(read.deep.mat().type(), f.type);
        const cv::Mat want = unchanged_rgb(f.bytes);
        // cv::norm throws on matrices of different size, so this has to come first. A largest
        // difference of 0 then means that every sample is equal.
        ASSERT_EQ(want.size(), read.deep.mat().size());
        EXPECT_EQ(cv::norm(want, read.deep.mat(), cv::NORM_INF), 0.0);
        // Samples of more than 8 bits survive: not every one is a multiple of 257.
        if (f.type == CV_16UC3) {
            cv::Mat low;
            cv::bitwise_and(read.deep.mat(), cv::Scalar::all(0xff), low);
            cv::Mat high;
            read.deep.mat().convertTo(high, CV_16U, 1.0 / 256.0);
            EXPECT_GT(cv::countNonZero(low.reshape(1) != high.reshape(1)), 0);
        }
    }
}

TEST(DeepDecoding, FilesOfEightBitsGiveTheEightBitReading) {
    // Palette and grey samples of fewer than 8 bits are included: they too must come back as the
    // 8-bit image, not as a deep one.
    const Bytes files[] = {
        test::make_png({.colour_type = 2}, 4),
        test::make_png({.colour_type = 3, .bit_depth = 4}, 4),
        test::make_png({.colour_type = 0, .bit_depth = 2, .interlaced = true}, 4),
        test::make_tiff({.bits = 8}, 4),
        test::make_tiff({.grey = true, .bits = 8, .extra = 1}, 4),
        encode_8bit(RgbImage::adopt(cv::Mat(9, 7, CV_8UC3, cv::Scalar(1, 80, 200))), FileType::JPEG,
                    90),
    };
    for (const Bytes& f : files) {
        const ImageSamples read = decode_samples_bytes(f, {}, 2);
        EXPECT_FALSE(read.is_deep());
        EXPECT_TRUE(read.rgb == decode_image_bytes(f, {}, 2));
    }
}

// Turns the outcome of a reading into text, so that two readings can be compared by their
// messages. "(read)" stands for success, and an exception of another type passes through and fails
// the test.
std::string failure_of(const std::function<void()>& read) {
    try {
        read();
    } catch (const ImageDecodeError& e) {
        return e.what();
    }
    return "(read)";
}

TEST(DeepDecoding, DamageAndLimitsAreRefusedAsTheEightBitReadingRefusesThem) {
    for (const DeepFile& f : deep_files()) {
        if (f.type == CV_32FC3) continue;  // refused by the 8-bit reading as a kind not supported
        // Cuts in the image data, near the end and near the start. In a PNG the IEND chunk takes
        // 12 bytes, so losing 13 also damages the chunk before it. Signature and IHDR take 33, so
        // 40 stops inside the next chunk's header. Every file must have at least 40 bytes, or the
        // copy would run past its end.
        for (const std::size_t keep : {f.bytes.size() / 2, f.bytes.size() - 13, std::size_t{40}}) {
            const Bytes cut(f.bytes.begin(), f.bytes.begin() + static_cast<long>(keep));
            const std::string flat = failure_of([&] { decode_image_bytes(cut, {}, 2); });
            EXPECT_EQ(failure_of([&] { decode_samples_bytes(cut, {}, 2); }), flat)
                << f.name << " cut to " << keep;
            // The equality above would also hold if both readings accepted the cut file; this
            // rules that out.
            EXPECT_NE(flat, "(read)") << f.name << " cut to " << keep;
        }
        DecodeLimits small;
        // Works only while the fixtures' images have more than 50 pixels.
        small.max_pixels = 50;
        const std::string flat = failure_of([&] { decode_image_bytes(f.bytes, small, 2); });
        EXPECT_NE(flat.find("over the limit"), std::string::npos) << f.name;
        EXPECT_EQ(failure_of([&] { decode_samples_bytes(f.bytes, small, 2); }), flat) << f.name;
        DecodeLimits no_memory;
        no_memory.free_memory = 1000;
        EXPECT_NE(failure_of([&] {
                      decode_samples_bytes(f.bytes, no_memory, 2);
                  }).find("more memory than is free"),
                  std::string::npos)
            << f.name;
    }
}

TEST(DeepDecoding, ACarriedProfileConvertsDeepSamplesAtFloatPrecision) {
    // A smooth 16-bit ramp in Adobe RGB carrying its profile, read in sRGB.
    cv::Mat m(64, 96, CV_16UC3);
    // The largest values are 95 * 600 + 63 = 57063, 63 * 900 + 95 = 56795 and 30000 + 95 * 63 =
    // 35985. All fit in 16 bits, so no cast wraps; a larger matrix or steeper factors could break
    // the ramp.
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x) {
            m.at<cv::Vec<std::uint16_t, 3>>(y, x) = {static_cast<std::uint16_t>(x * 600 + y),
                                                     static_cast<std::uint16_t>(y * 900 + x),
                                                     static_cast<std::uint16_t>(30000 + x * y)};
        }
    }
    for (const FileType type : {FileType::PNG, FileType::TIFF}) {
        const Bytes file = encode_16bit(m, type, 2, Profile::AdobeRGB);
        const DecodedSamples deep = decode_samples_bytes_in_profile(file, Profile::sRGB, {}, 2);
        const DecodedImage flat = decode_bytes_in_profile(file, Profile::sRGB, {}, 2);
        ASSERT_TRUE(deep.image.is_deep());
        EXPECT_TRUE(deep.colour.converted);
        EXPECT_EQ(deep.colour, flat.colour);
        // Little CMS's own float transform of the 16-bit samples, to the nearest 16-bit value.
        const std::span<const std::uint8_t> from = working_profile_icc(Profile::AdobeRGB);
        const std::span<const std::uint8_t> to = working_profile_icc(Profile::sRGB);
        cmsHPROFILE a =
            cmsOpenProfileFromMem(from.data(), static_cast<cmsUInt32Number>(from.size()));
        cmsHPROFILE b = cmsOpenProfileFromMem(to.data(), static_cast<cmsUInt32Number>(to.size()));
        // The intent and the black point compensation are part of the expected result: with other
        // settings here the values could differ by more than the tolerance below.
        cmsHTRANSFORM t =
            cmsCreateTransform(a, TYPE_RGB_FLT, b, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
        ASSERT_NE(t, nullptr);
        // The transform writes through a raw pointer, so `out` must have its memory beforehand.
        // Both float matrices are freshly allocated and continuous, which lets one call treat all
        // 64 * 96 = 6144 pixels as a single row.
        cv::Mat in, out(m.size(), CV_32FC3), want;
        // Little CMS takes float RGB with 1.0 as full scale, so 65535 becomes 1.0.
        m.convertTo(in, CV_32F, 1.0 / 65535.0);
        cmsDoTransform(t, in.ptr<float>(), out.ptr<float>(),
                       static_cast<cmsUInt32Number>(m.total()));
        cmsDeleteTransform(t);
        cmsCloseProfile(a);
        cmsCloseProfile(b);
        // convertTo rounds and saturates: a colour outside sRGB, such as -0.01 or 1.2, becomes 0
        // or 65535 rather than wrapping.
        out.convertTo(want, CV_16U, 65535.0);
        EXPECT_LE(cv::norm(want, deep.image.deep.mat(), cv::NORM_INF), 1.0);
        // 257 is one 8-bit step on the 16-bit scale (65535 / 255), so at least one sample must
        // have moved by more than that.
        EXPECT_GT(cv::norm(deep.image.deep.mat(), m, cv::NORM_INF), 257.0) << "not converted";
        // The 8-bit reading, which converts the samples cut to 8 bits, is near it.
        EXPECT_LE(cv::norm(rounded_to_8bit(deep.image.deep).mat(), flat.image.mat(), cv::NORM_INF),
                  8.0);
        // Read in its own profile, nothing changes.
        const DecodedSamples same = decode_samples_bytes_in_profile(file, Profile::AdobeRGB, {}, 2);
        EXPECT_FALSE(same.colour.converted);
        // No tolerance here: with equal profiles the samples must pass through encoding and
        // decoding untouched.
        EXPECT_EQ(cv::norm(same.image.deep.mat(), m, cv::NORM_INF), 0.0);
    }
}

}  // namespace
}  // namespace lumarix
