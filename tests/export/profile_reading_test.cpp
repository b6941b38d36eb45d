#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "colour/colour.hpp"
#include "colour/icc_profiles.hpp"
#include "export/carried_profile.hpp"
#include "export/formats.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "export/png_encoder.hpp"
#include "export/tiff_encoder.hpp"
#include "tests/export/profile_files.hpp"
#include "tests/support/test_images.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::iccp;
using test::png_with;
using test::tiff_with;
using test::with_chunk;
using test::working_icc;

constexpr Profile kProfiles[] = {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto};

PngChunk be32_chunk(const char (&type)[5], std::initializer_list<std::uint32_t> values) {
    PngChunk chunk{{type[0], type[1], type[2], type[3]}, {}};
    for (const std::uint32_t v : values) {
        for (int s = 24; s >= 0; s -= 8) chunk.data.push_back(static_cast<std::uint8_t>(v >> s));
    }
    return chunk;
}

// Colours inside both the sRGB and the Adobe RGB gamut, as sRGB numbers: the sRGB cube
// short of its corners.
RgbImage gamut_safe_image() {
    return test::make_rgb(24, 32, [](int y, int x) {
        const int i = y * 32 + x;
        return cv::Vec3b(static_cast<uchar>(20 + (i * 37) % 216),
                         static_cast<uchar>(20 + (i * 91) % 216),
                         static_cast<uchar>(20 + (i * 53) % 216));
    });
}

double delta_e(const LabImage& a, const LabImage& b, int y, int x) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) {
        const double d = a.row(c, y)[x] - b.row(c, y)[x];
        sum += d * d;
    }
    return std::sqrt(sum);
}

// A file written in each working profile and read in the same one gives back its numbers bit
// for bit, named by the profile it carried; read in another it is converted.
TEST(ProfileReading, AWrittenProfileReadsBackAsTheSameWorkingProfile) {
    const RgbImage image = test::pattern_image(61, 37);
    test::TempFolder folder;
    for (const std::string_view format : {kFormatPng, kFormatJpeg, kFormatTiff}) {
        for (const bool deep : {false, true}) {
            const FormatRecord& record = format_at(format);
            if (deep && !record.supports_16bit) continue;
            for (const Profile p : kProfiles) {
                const fs::path path = folder.path() / ("out" + std::string(record.ext));
                std::ostringstream console;
                write_image(image, path, record, deep, 95, console, 0, p);
                const std::string what =
                    std::string(format) + (deep ? " 16 " : " 8 ") + std::string(profile_key(p));
                const RgbImage stored = decode_image_file(path);
                for (const Profile working : kProfiles) {
                    const DecodedImage read = decode_in_profile(path, working);
                    EXPECT_EQ(read.colour.same_as, p) << what;
                    EXPECT_EQ(read.colour.ignored, "") << what;
                    EXPECT_EQ(read.colour.carried,
                              record.type == FileType::PNG && p == Profile::sRGB
                                  ? "the PNG sRGB chunk"
                                  : test::quoted(working_profile_description(p)))
                        << what;
                    EXPECT_EQ(read.colour.converted, working != p) << what;
                    EXPECT_EQ(read.image == stored, working == p) << what;
                }
            }
        }
    }
}

// A file that carries nothing is read as it always was, in every working profile.
TEST(ProfileReading, AnUntaggedFileIsReadAsStored) {
    const RgbImage image = test::pattern_image(40, 30);
    for (const FormatEntry& entry : FORMATS) {
        const Bytes bytes = encode_8bit(image, entry.record.type, 95);
        for (const Profile working : kProfiles) {
            const DecodedImage read = decode_bytes_in_profile(bytes, working);
            EXPECT_TRUE(read.image == decode_image_bytes(bytes)) << entry.key;
            EXPECT_EQ(read.colour, InputColour{}) << entry.key;
        }
    }
}

// Converting between sRGB and Adobe RGB, both of the D65 white the engine's Lab uses, keeps
// each colour where the engine puts it: its Lab in the file's own profile and its Lab once
// converted differ by the rounding to 8 bits alone.
TEST(ProfileReading, AConvertedImageKeepsTheEnginesColours) {
    const RgbImage srgb = gamut_safe_image();
    const RgbImage adobe = lab_to_rgb(rgb_to_lab(srgb, Profile::sRGB), Profile::AdobeRGB);
    for (const auto& [from, to, image] : {std::tuple{Profile::AdobeRGB, Profile::sRGB, adobe},
                                          std::tuple{Profile::sRGB, Profile::AdobeRGB, srgb}}) {
        const DecodedImage read = decode_bytes_in_profile(tiff_with(image, working_icc(from)), to);
        ASSERT_TRUE(read.colour.converted);
        const LabImage before = rgb_to_lab(image, from);
        const LabImage after = rgb_to_lab(read.image, to);
        double worst = 0;
        for (int y = 0; y < image.rows(); ++y) {
            for (int x = 0; x < image.cols(); ++x) {
                worst = std::max(worst, delta_e(before, after, y, x));
            }
        }
        EXPECT_LT(worst, 1.0) << profile_key(from) << " into " << profile_key(to);
    }
    // ProPhoto's white is D50: a neutral carried in it stays neutral in sRGB, and white white.
    const RgbImage greys = test::make_rgb(1, 256, [](int, int x) {
        return cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(x), static_cast<uchar>(x));
    });
    const DecodedImage read = decode_bytes_in_profile(
        png_with(greys, {iccp(working_icc(Profile::ProPhoto))}), Profile::sRGB);
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t* p = read.image.row(0) + 3 * x;
        EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 1) << x;
    }
    EXPECT_EQ(read.image.row(0)[3 * 255], 255);
}

// Profiles of the working spaces made elsewhere, with their own descriptions, rounding and
// curve tables, are taken as the working profiles by what they hold, not by their names.
struct OtherMaker {
    const char* description;
    Profile same_as;         // or, when `converted`, what they are still named as
    double colorants[3][3];  // rXYZ, gXYZ, bXYZ (D50)
    int curve;               // 0: the sRGB curve in 1024 entries; else a gamma times 256
    bool converted;
};

cmsHPROFILE other_maker_profile(const OtherMaker& m) {
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigDisplayClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigXYZData);
    const cmsTagSignature colorant_tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                              cmsSigBlueColorantTag};
    for (int i = 0; i < 3; ++i) {
        const cmsCIEXYZ xyz = {m.colorants[i][0], m.colorants[i][1], m.colorants[i][2]};
        cmsWriteTag(h, colorant_tags[i], &xyz);
    }
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsToneCurve* curve = nullptr;
    if (m.curve == 0) {
        std::vector<cmsUInt16Number> table(1024);
        for (int i = 0; i < 1024; ++i) {
            table[i] = static_cast<cmsUInt16Number>(std::lround(srgb_decode(i / 1023.0) * 65535.0));
        }
        curve = cmsBuildTabulatedToneCurve16(nullptr, 1024, table.data());
    } else {
        curve = cmsBuildGamma(nullptr, m.curve / 256.0);
    }
    for (const cmsTagSignature t : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
        cmsWriteTag(h, t, curve);
    }
    cmsFreeToneCurve(curve);
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", m.description);
    cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    return h;
}

Bytes saved(cmsHPROFILE h) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(h, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    return bytes;
}

TEST(ProfileReading, OtherMakersProfilesOfTheWorkingSpacesAreTakenAsThem) {
    const OtherMaker makers[] = {
        // The colorants to four places and a 1024-entry curve, as the common sRGB profile.
        {"sRGB IEC61966-2.1",
         Profile::sRGB,
         {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}},
         0,
         false},
        // Adobe's published colorants for its own white (0.95045, 1, 1.08905) and 563/256.
        {"Adobe RGB (1998)",
         Profile::AdobeRGB,
         {{0.60974, 0.31111, 0.01947}, {0.20528, 0.62567, 0.06087}, {0.14919, 0.06322, 0.74457}},
         563,
         false},
        // The same colorants named sRGB: what it holds decides.
        {"sRGB",
         Profile::AdobeRGB,
         {{0.60974, 0.31111, 0.01947}, {0.20528, 0.62567, 0.06087}, {0.14919, 0.06322, 0.74457}},
         563,
         false},
        // ProPhoto's primaries with a pure gamma of 1.8 and no linear foot: its first codes
        // differ from the working ProPhoto's by more than half a step, so it is converted.
        {"ProPhoto RGB",
         Profile::ProPhoto,
         {{0.7977, 0.2880, 0.0000}, {0.1352, 0.7119, 0.0000}, {0.0313, 0.0001, 0.8249}},
         461,
         true},
    };
    const RgbImage image = test::pattern_image(30, 20);
    for (const OtherMaker& m : makers) {
        const Bytes icc = saved(other_maker_profile(m));
        const DecodedImage read = decode_bytes_in_profile(png_with(image, {iccp(icc)}), m.same_as);
        EXPECT_EQ(read.colour.carried, test::quoted(m.description));
        EXPECT_EQ(read.colour.ignored, "") << m.description;
        EXPECT_EQ(read.colour.converted, m.converted) << m.description;
        EXPECT_EQ(read.colour.same_as == m.same_as, !m.converted) << m.description;
        EXPECT_EQ(read.image == image, !m.converted) << m.description;
        if (m.converted) {
            // Only its deepest shadows move, by two steps at most.
            EXPECT_LE(cv::norm(read.image.mat(), image.mat(), cv::NORM_INF), 2.0) << m.description;
        }
    }
}

// A PNG's iCCP comes before its sRGB chunk, the sRGB chunk before gAMA with cHRM, and gAMA
// alone says nothing.
TEST(ProfileReading, PngChunksAreTakenInTheirOrderOfPrecedence) {
    const PngChunk srgb{{'s', 'R', 'G', 'B'}, {0}};
    const PngChunk gamma_22 = be32_chunk("gAMA", {45455});
    const PngChunk linear = be32_chunk("gAMA", {100000});
    const PngChunk adobe_chrm =
        be32_chunk("cHRM", {31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000});
    struct Case {
        std::vector<PngChunk> chunks;
        std::string carried;
        std::optional<Profile> same_as;
    };
    const Case cases[] = {
        {{iccp(working_icc(Profile::ProPhoto)), srgb, gamma_22, adobe_chrm},
         "\"Lumarix ProPhoto RGB\"",
         Profile::ProPhoto},
        {{srgb, gamma_22, adobe_chrm}, "the PNG sRGB chunk", Profile::sRGB},
        {{gamma_22, adobe_chrm}, "the PNG gAMA and cHRM chunks", Profile::AdobeRGB},
        {{linear, adobe_chrm}, "the PNG gAMA and cHRM chunks", std::nullopt},
        {{gamma_22}, "", std::nullopt},
    };
    const RgbImage image = test::pattern_image(20, 10);
    for (const Case& c : cases) {
        const DecodedImage read = decode_bytes_in_profile(png_with(image, c.chunks), Profile::sRGB);
        EXPECT_EQ(read.colour.carried, c.carried);
        EXPECT_EQ(read.colour.same_as, c.same_as) << c.carried;
        EXPECT_EQ(read.colour.ignored, "") << c.carried;
    }
}

// A grey image is read through a grey profile, into neutral colours; an RGB profile on a grey
// image, or a grey one on an RGB image, is ignored with the reason.
TEST(ProfileReading, GreyImagesTakeGreyProfiles) {
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.0);
    const Bytes linear_grey = saved(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
    cmsFreeToneCurve(gamma);
    cv::Mat grey(16, 16, CV_8UC1);
    for (int i = 0; i < 256; ++i) grey.at<uchar>(i / 16, i % 16) = static_cast<uchar>(i);
    Bytes grey_png;
    ASSERT_TRUE(cv::imencode(".png", grey, grey_png));

    const DecodedImage read =
        decode_bytes_in_profile(with_chunk(grey_png, iccp(linear_grey)), Profile::sRGB);
    ASSERT_EQ(read.colour.ignored, "");
    EXPECT_TRUE(read.colour.converted);
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* p = read.image.row(i / 16) + 3 * (i % 16);
        EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 1) << i;
        EXPECT_NEAR(p[1], srgb_encode(i / 255.0), 1.0) << i;  // linear light i / 255 in sRGB
    }
    const DecodedImage rgb_on_grey = decode_bytes_in_profile(
        with_chunk(grey_png, iccp(working_icc(Profile::AdobeRGB))), Profile::sRGB);
    EXPECT_EQ(rgb_on_grey.colour.ignored, "it is an RGB profile on a grey image");
    EXPECT_TRUE(rgb_on_grey.image == decode_image_bytes(grey_png));
    const DecodedImage grey_on_rgb = decode_bytes_in_profile(
        png_with(test::pattern_image(8, 8), {iccp(linear_grey)}), Profile::sRGB);
    EXPECT_EQ(grey_on_rgb.colour.ignored, "it is a grey profile on an RGB image");
}

}  // namespace
}  // namespace lumarix
