// The deep row conversions against the 8-bit ones: a 16-bit sample of 257 v is
// the 8-bit code v exactly, so both must give the same Lab to the bit; the
// 16-bit end of a row must lie within the 8-bit code's step of 257.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "colour/deep_lab_rows.hpp"
#include "colour/lab_rows.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

constexpr Profile kProfiles[] = {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto};

// Every grey, every level of each primary on black, then random colours.
std::vector<std::uint8_t> test_colours() {
    std::vector<std::uint8_t> rgb;
    for (int v = 0; v < 256; ++v) {
        const std::uint8_t c = static_cast<std::uint8_t>(v);
        for (const std::uint8_t px : {c, c, c, c, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0},
                                      c, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}, c}) {
            rgb.push_back(px);
        }
    }
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> d(0, 255);
    for (int i = 0; i < 3 * 5000; ++i) rgb.push_back(static_cast<std::uint8_t>(d(gen)));
    return rgb;
}

TEST(DeepLabRows, SixteenBitSamplesOfAnEightBitCodeGiveItsLabToTheBit) {
    const std::vector<std::uint8_t> rgb8 = test_colours();
    const int n = static_cast<int>(rgb8.size() / 3);
    std::vector<std::uint16_t> rgb16(rgb8.size());
    for (std::size_t i = 0; i < rgb8.size(); ++i)
        rgb16[i] = static_cast<std::uint16_t>(rgb8[i] * 257);
    for (const Profile p : kProfiles) {
        std::vector<float> L8(n), a8(n), b8(n), L16(n), a16(n), b16(n), lightness(n);
        rgb_row_to_lab(rgb8.data(), n, p, L8.data(), a8.data(), b8.data());
        deep_row_to_lab(rgb16.data(), n, p, L16.data(), a16.data(), b16.data());
        deep_row_to_lightness(rgb16.data(), n, p, lightness.data());
        int differ = 0;
        for (int i = 0; i < n; ++i) {
            differ +=
                L8[i] != L16[i] || a8[i] != a16[i] || b8[i] != b16[i] || lightness[i] != L16[i];
        }
        EXPECT_EQ(differ, 0) << profile_key(p) << ": of " << n << " colours";
    }
}

TEST(DeepLabRows, FloatSamplesFollowTheSameCurvesAndAreClipped) {
    struct Case {
        float in[3];
        float like[3];  // the samples it must read as
    };
    const Case cases[] = {
        {{0.5f, 0.25f, 1.0f}, {0.5f, 0.25f, 1.0f}},
        {{-0.5f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{std::numeric_limits<float>::quiet_NaN(), 0.75f, 1.5f}, {0.0f, 0.75f, 1.0f}},
    };
    for (const Profile p : kProfiles) {
        for (const Case& c : cases) {
            float L[2], a[2], b[2], lightness[2];
            const float both[6] = {c.in[0], c.in[1], c.in[2], c.like[0], c.like[1], c.like[2]};
            deep_row_to_lab(both, 2, p, L, a, b);
            deep_row_to_lightness(both, 2, p, lightness);
            EXPECT_EQ(L[0], L[1]);
            EXPECT_EQ(a[0], a[1]);
            EXPECT_EQ(b[0], b[1]);
            EXPECT_EQ(lightness[0], L[0]);
            // Near the 16-bit reading of the same samples.
            std::uint16_t s16[3];
            for (int k = 0; k < 3; ++k) {
                s16[k] = static_cast<std::uint16_t>(std::lround(c.like[k] * 65535.0f));
            }
            float L16, a16, b16;
            deep_row_to_lab(s16, 1, p, &L16, &a16, &b16);
            EXPECT_NEAR(L[0], L16, 0.01);
            EXPECT_NEAR(a[0], a16, 0.01);
            EXPECT_NEAR(b[0], b16, 0.01);
        }
    }
}

TEST(DeepLabRows, SixteenBitsLieWithinTheStepOfTheEightBitCode) {
    // Colours inside each profile's gamut (most would clip otherwise), and some far outside.
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> d(0.01f, 0.99f), dl(-5.0f, 105.0f), dab(-150.0f, 150.0f);
    const int n = 20000, inside = 18000;
    std::vector<float> samples(3 * inside);
    for (float& v : samples) v = d(gen);
    for (const Profile p : kProfiles) {
        std::vector<float> L(n), a(n), b(n);
        deep_row_to_lab(samples.data(), inside, p, L.data(), a.data(), b.data());
        for (int i = inside; i < n; ++i) L[i] = dl(gen), a[i] = dab(gen), b[i] = dab(gen);
        std::vector<std::uint8_t> rgb8(3 * n);
        std::vector<std::uint16_t> rgb16(3 * n);
        lab_row_to_rgb(L.data(), a.data(), b.data(), n, p, rgb8.data());
        lab_row_to_rgb16(L.data(), a.data(), b.data(), n, p, rgb16.data());
        int outside = 0, on_steps = 0;
        for (int i = 0; i < 3 * n; ++i) {
            // Rounded from the curve's table, so up to a step past either end.
            const int low = 257 * rgb8[i], v = rgb16[i];
            outside += v < low - 1 || v > low + 258;
            on_steps += v % 257 == 0;
        }
        EXPECT_EQ(outside, 0) << profile_key(p);
        // Not the 8-bit result scaled: few values fall on a multiple of 257 (clipped ones do).
        EXPECT_LT(on_steps, 3 * n / 5) << profile_key(p);
    }
}

TEST(DeepLabRows, TheSixteenBitTableFollowsTheCurve) {
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> exponent(-45.0, 1.5);
    for (const Profile p : kProfiles) {
        std::vector<double> values = {
            0.0,     -1.0,      1.0,      2.0,
            0x1p-40, 0.0031308, 0.001953, std::numeric_limits<double>::quiet_NaN()};
        for (int i = 0; i < 300000; ++i) values.push_back(std::exp2(exponent(gen)));
        // Either side of where the samples change: the decode curve halfway between samples.
        for (int k = 0; k < 65535; k += 3) {
            const double x = decode(p, (k + 0.5) / 65535.0);
            values.push_back(std::nextafter(x, 0.0));
            values.push_back(std::nextafter(x, 2.0));
        }
        int far = 0, differ = 0;
        std::vector<std::uint16_t> table(values.size());
        samples16_from_table(p, values.data(), static_cast<int>(values.size()), table.data());
        int forms_differ = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // One value at a time takes the baseline form; a row, the AVX2 one where it runs.
            std::uint16_t alone;
            samples16_from_table(p, &values[i], 1, &alone);
            forms_differ += alone != table[i];
            const int want = sample16_of(p, values[i]), got = table[i];
            far += std::abs(want - got) > 1;
            // Off by one only where the curve lies within a hundredth of a step of a half:
            // rarely, but for half of the values chosen to lie there.
            if (i < 300008) differ += want != got;
        }
        EXPECT_EQ(far, 0) << profile_key(p);
        EXPECT_EQ(forms_differ, 0) << profile_key(p);
        EXPECT_LT(differ, 300000 / 100) << profile_key(p) << ": " << differ;
        RecordProperty(std::string(profile_key(p)) + "_off_by_one",
                       std::to_string(differ) + " of 300008");
    }
}

}  // namespace
}  // namespace lumarix
