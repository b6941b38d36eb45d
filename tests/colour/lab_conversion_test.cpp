/*
 * Checks rgb_to_lab and lab_to_rgb against known colours, against each other and at inputs outside
 * the gamut, in three profiles chosen by string keys. One-pixel images carry the single-colour
 * cases, and larger images go there and back. A round trip may lower a channel by one code but may
 * not raise it. The last tests cover the key lookup and the profile matrices.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "colour/colour.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

LabImage lab_pixel(float L, float a, float b) {
    return LabImage(cv::Mat(1, 1, CV_32FC1, cv::Scalar(L)), cv::Mat(1, 1, CV_32FC1, cv::Scalar(a)),
                    cv::Mat(1, 1, CV_32FC1, cv::Scalar(b)));
}

// Converts the whole image but returns just its top-left pixel, which suits the one-pixel images
// used here.
cv::Vec3b rgb_of(const LabImage& lab, const char* cs) {
    const RgbImage rgb = lab_to_rgb(lab, cs);
    return {rgb.row(0)[0], rgb.row(0)[1], rgb.row(0)[2]};
}

// The colour rgb goes in, and L, a and b are expected within the two tolerances; a tolerance of 0,
// as for black, demands equality.
struct ForwardCase {
    const char* cs;
    cv::Vec3b rgb;
    double L, a, b, tolerance_L, tolerance_ab;
};

TEST(RgbToLab, KnownColours) {
    // ProPhoto white and grey have a and b well off 0 because its white is D50 and is not adapted
    // to the Lab white, against which sRGB and AdobeRGB white come out neutral.
    const ForwardCase cases[] = {
        {"sRGB", {0, 0, 0}, 0, 0, 0, 0, 0},
        {"AdobeRGB", {0, 0, 0}, 0, 0, 0, 0, 0},
        {"ProPhoto", {0, 0, 0}, 0, 0, 0, 0, 0},
        {"sRGB", {255, 255, 255}, 100, 0, 0, 1e-5, 1e-4},
        {"AdobeRGB", {255, 255, 255}, 100, 0, 0, 1e-5, 1e-4},
        {"ProPhoto", {255, 255, 255}, 100, 2.40, 17.7, 1e-5, 0.05},
        {"sRGB", {128, 128, 128}, 53.6, 0, 0, 0.05, 1e-4},
        {"AdobeRGB", {128, 128, 128}, 54.0, 0, 0, 0.05, 1e-4},
        {"ProPhoto", {128, 128, 128}, 60.7, 1.59, 11.7, 0.05, 0.05},
        {"sRGB", {255, 0, 0}, 53.2, 80.1, 67.2, 0.05, 0.05},
    };
    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(std::string(c.cs) + " " + std::to_string(c.rgb[0]));
        const LabImage lab = rgb_to_lab(test::uniform_rgb(1, 1, c.rgb), c.cs);
        EXPECT_NEAR(lab.at(0, 0, 0), c.L, c.tolerance_L);
        EXPECT_NEAR(lab.at(0, 0, 1), c.a, c.tolerance_ab);
        EXPECT_NEAR(lab.at(0, 0, 2), c.b, c.tolerance_ab);
        const cv::Vec3b back = rgb_of(lab, c.cs);
        for (int i = 0; i < 3; ++i) {
            // The way back cuts off the fraction, so a channel that lands at 127.9999 instead of
            // 128 returns as 127 and d is 1. A negative d would mean the channel came back higher.
            const int d = c.rgb[i] - back[i];
            EXPECT_TRUE(d == 0 || d == 1) << "back to RGB: " << back;
        }
        if (c.rgb == cv::Vec3b(0, 0, 0) || c.rgb == cv::Vec3b(255, 255, 255)) {
            EXPECT_EQ(back, c.rgb) << "black and white come back exactly";
        }
    }
    // Black is exact, not merely close.
    const LabImage black = rgb_to_lab(test::uniform_rgb(1, 1, {0, 0, 0}), "ProPhoto");
    EXPECT_EQ(black.at(0, 0, 0), 0.0f);
    EXPECT_EQ(black.at(0, 0, 1), 0.0f);
    EXPECT_EQ(black.at(0, 0, 2), 0.0f);
}

struct InverseCase {
    const char* cs;
    float L, a, b;
    cv::Vec3b rgb;
};

TEST(LabToRgb, KnownColoursAndClamping) {
    // Each channel is clamped by itself: a = 300 pushes red above 255 and green below 0 while blue
    // stays in range at 139. ProPhoto turns the neutral L = 50 into a bluish 97, 100, 116, the
    // reverse of its yellowish white above.
    const InverseCase cases[] = {
        {"sRGB", 50, 0, 0, {118, 118, 118}},      {"AdobeRGB", 50, 0, 0, {118, 118, 118}},
        {"ProPhoto", 50, 0, 0, {97, 100, 116}},   {"sRGB", 150, 0, 0, {255, 255, 255}},
        {"AdobeRGB", 150, 0, 0, {255, 255, 255}}, {"ProPhoto", 150, 0, 0, {255, 255, 255}},
        {"sRGB", -10, 0, 0, {0, 0, 0}},           {"AdobeRGB", -10, 0, 0, {0, 0, 0}},
        {"ProPhoto", -10, 0, 0, {0, 0, 0}},       {"sRGB", 50, 300, 0, {255, 0, 139}},
    };
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(std::string(c.cs) + " L=" + std::to_string(c.L) + " a=" + std::to_string(c.a));
        EXPECT_EQ(rgb_of(lab_pixel(c.L, c.a, c.b), c.cs), c.rgb);
    }
}

TEST(LabToRgb, NotANumberGivesBlackNotUndefinedBehaviour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(rgb_of(lab_pixel(nan, 0, 0), "sRGB"), cv::Vec3b(0, 0, 0));
    // A NaN in a alone reaches X, and X feeds all three channels through the matrix, so all of
    // them must become 0.
    EXPECT_EQ(rgb_of(lab_pixel(50, nan, 0), "AdobeRGB"), cv::Vec3b(0, 0, 0));
}

TEST(LabRoundTrip, EveryChannelEqualOrOneLower) {
    // A random sample of colours plus the whole grey ramp, in every profile.
    const RgbImage sample = test::random_rgb(256, 512, 7);
    const RgbImage greys = test::make_rgb(1, 256, [](int, int x) {
        return cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(x), static_cast<uchar>(x));
    });
    for (const char* cs : {"sRGB", "AdobeRGB", "ProPhoto"}) {
        for (const RgbImage* img : {&sample, &greys}) {
            const RgbImage back = lab_to_rgb(rgb_to_lab(*img, cs), cs);
            long lower = 0, total = 0;
            for (int y = 0; y < img->rows(); ++y) {
                for (int i = 0; i < img->cols() * 3; ++i) {
                    const int in = img->row(y)[i], out = back.row(y)[i];
                    // For in = 0 just 0 can pass, since a byte cannot be -1.
                    ASSERT_TRUE(out == in || out == in - 1)
                        << cs << " value " << in << " came back as " << out;
                    lower += out == in - 1;
                    ++total;
                }
            }
            // The share is judged on the random sample alone, as the ramp has just 768 values. A
            // share under 0.15 would suggest a way back that rounds to nearest, which would lower
            // almost no codes.
            if (img == &sample) {
                const double share = static_cast<double>(lower) / total;
                EXPECT_GT(share, 0.15) << cs;
                EXPECT_LT(share, 0.5) << cs;
            }
        }
    }
}

TEST(Profiles, UnknownKeyFailsAndEachKeyNamesItsProfile) {
    // Keys are case-sensitive: srgb is refused although sRGB is valid.
    EXPECT_THROW(rgb_to_lab(test::uniform_rgb(1, 1, {1, 2, 3}), "srgb"), std::invalid_argument);
    EXPECT_THROW(lab_to_rgb(lab_pixel(50, 0, 0), "Rec2020"), std::invalid_argument);
    EXPECT_EQ(profile_from_key("sRGB"), Profile::sRGB);
    EXPECT_EQ(profile_from_key("AdobeRGB"), Profile::AdobeRGB);
    EXPECT_EQ(profile_from_key("ProPhoto"), Profile::ProPhoto);
}

TEST(Profiles, InverseMatricesInvert) {
    for (Profile p : {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto}) {
        const Matrix3& m = rgb_to_xyz_matrix(p);
        const Matrix3& inv = xyz_to_rgb_matrix(p);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double s = 0;
                // Sums entry i, j of the product m * inv, which must be 1 on the diagonal and 0
                // elsewhere.
                for (int k = 0; k < 3; ++k) s += m[i][k] * inv[k][j];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
            }
        }
    }
}

}  // namespace
}  // namespace lumarix
