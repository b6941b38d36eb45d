// The forms of each Lab row kernel (colour/lab_row_kernels.hpp), the baseline,
// AVX2 and AVX-512 where the processor has them, run side by side in this
// binary and compared bit for bit:
// over rows of every length their loops treat apart, at unaligned addresses,
// under the three profiles, and over every 8-bit colour there and back.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "colour/lab_row_kernels.hpp"
#include "support/digest.hpp"
#include "support/kernel_forms.hpp"

namespace lumarix {

// How the tests of each profile are named.
[[maybe_unused]] static void PrintTo(Profile profile, std::ostream* os) {
    *os << profile_key(profile);
}

namespace {

using ToLab = void (*)(const std::uint8_t*, int, Profile, float*, float*, float*);
using ToLightness = void (*)(const std::uint8_t*, int, Profile, float*);
using ToRgb = void (*)(const float*, const float*, const float*, int, Profile, std::uint8_t*);

// The vector forms of the way to Lab this processor runs, each compared with the baseline.
struct ToLabForm {
    const char* name;
    ToLab to_lab;
    ToLightness to_lightness;
};
std::vector<ToLabForm> to_lab_forms() {
    std::vector<ToLabForm> forms;
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx2_kernels()) {
        forms.push_back({"AVX2", kernels::rgb_row_to_lab_avx2, kernels::rgb_row_to_lightness_avx2});
    }
    if (avx512_kernels()) {
        forms.push_back(
            {"AVX-512", kernels::rgb_row_to_lab_avx512, kernels::rgb_row_to_lightness_avx512});
    }
#endif
    return forms;
}

struct ToRgbForm {
    const char* name;
    ToRgb to_rgb;
};
std::vector<ToRgbForm> to_rgb_forms() {
    std::vector<ToRgbForm> forms;
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx2_kernels()) forms.push_back({"AVX2", kernels::lab_row_to_rgb_avx2});
    if (avx512_kernels()) forms.push_back({"AVX-512", kernels::lab_row_to_rgb_avx512});
#endif
    return forms;
}

constexpr Profile kProfiles[] = {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto};

// Row lengths in pixels: empty, one, odd; both sides of the vector groups (on
// the way to Lab, AVX-512 groups of eight, then AVX2 groups of four for what is
// left; on the way back, sixteen, then eight) and of the baseline's blocks of
// 128; long rows.
constexpr int kLengths[] = {0,  1,  2,   3,   4,   5,   6,   7,   8,   9,    10,   11,   12,
                            13, 15, 16,  17,  23,  24,  25,  31,  32,  33,   39,   40,   47,
                            48, 49, 127, 128, 129, 130, 255, 256, 257, 1023, 1024, 1025, 4097};

// Where the rows start, in elements past a 32-byte boundary: bytes of RGB, floats of Lab.
struct Placement {
    int rgb, lab;
};
constexpr Placement kPlacements[] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}};

constexpr std::uint8_t kByteSentinel = 0xA5;

std::string where(Profile profile, int n, Placement at) {
    return std::string(profile_key(profile)) + ", " + std::to_string(n) + " pixels, RGB at +" +
           std::to_string(at.rgb) + ", Lab at +" + std::to_string(at.lab);
}

// n pixels `offset` bytes into a buffer that ends with them, so that a read
// past the row shows under AddressSanitizer. About a third of the pixels are
// dark (every channel below 32), where the Lab function takes its linear
// branch for some channels and not others, mixed within each group of four.
std::vector<std::uint8_t> rgb_row(int offset, int n, std::uint32_t seed) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(offset + 3 * n));
    for (int i = 0; i < n; ++i) {
        const std::uint32_t h = test::mix(seed * 0x9E3779B9u + static_cast<std::uint32_t>(i));
        std::uint8_t* px = row.data() + offset + 3 * i;
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(h >> (8 * c));
        if (h >> 24 < 85) {
            for (int c = 0; c < 3; ++c) px[c] %= 32;
        } else if (h >> 24 == 255) {
            px[0] = px[1] = px[2] = static_cast<std::uint8_t>(h & 1 ? 255 : 0);
        }
    }
    return row;
}

// Lab values as the transfer can leave them: inside and far outside every
// gamut, with not-a-number, infinities, zeros of both signs and tiny values.
std::vector<float> lab_channel(int offset, int n, int channel, std::uint32_t seed) {
    static const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     0.0f,
                                     -0.0f,
                                     1e-30f,
                                     std::numeric_limits<float>::denorm_min(),
                                     3e38f,
                                     -3e38f};
    std::vector<float> v(static_cast<std::size_t>(offset + n));
    for (int i = 0; i < n; ++i) {
        const std::uint32_t h =
            test::mix(seed * 0x85EBCA6Bu + static_cast<std::uint32_t>(3 * i + channel));
        const float u = static_cast<float>(h & 0xFFFF) / 65535.0f;
        float x = channel == 0 ? -30.0f + 160.0f * u : -250.0f + 500.0f * u;
        if ((h >> 16) % 53u == 0) x = specials[(h >> 22) % 9u];
        v[static_cast<std::size_t>(offset + i)] = x;
    }
    return v;
}

TEST(LabKernels, RgbToLabFormsAgreeAtEveryLengthAndPlacement) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    for (const ToLabForm& form : to_lab_forms()) {
        for (const Profile profile : kProfiles) {
            for (const int n : kLengths) {
                for (const Placement at : kPlacements) {
                    const std::vector<std::uint8_t> rgb =
                        rgb_row(at.rgb, n, static_cast<unsigned>(n));
                    std::vector<test::GuardedRow<float>> base, vec;
                    for (int c = 0; c < 3; ++c) {
                        base.emplace_back(at.lab, n, test::float_sentinel());
                        vec.emplace_back(at.lab, n, test::float_sentinel());
                    }
                    kernels::rgb_row_to_lab_baseline(rgb.data() + at.rgb, n, profile,
                                                     base[0].data(), base[1].data(),
                                                     base[2].data());
                    form.to_lab(rgb.data() + at.rgb, n, profile, vec[0].data(), vec[1].data(),
                                vec[2].data());
                    for (int c = 0; c < 3; ++c) {
                        ASSERT_TRUE(test::same_bits(base[c].data(), vec[c].data(), n))
                            << form.name << ", Lab channel " << c << ", " << where(profile, n, at);
                        ASSERT_TRUE(base[c].guards_kept() && vec[c].guards_kept())
                            << form.name << ", a write outside the row, channel " << c << ", "
                            << where(profile, n, at);
                    }
                }
            }
        }
    }
}

TEST(LabKernels, RgbToLightnessFormsAgreeAtEveryLengthAndPlacement) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    for (const ToLabForm& form : to_lab_forms()) {
        for (const Profile profile : kProfiles) {
            for (const int n : kLengths) {
                for (const Placement at : kPlacements) {
                    const std::vector<std::uint8_t> rgb =
                        rgb_row(at.rgb, n, static_cast<unsigned>(n));
                    test::GuardedRow<float> base(at.lab, n, test::float_sentinel()),
                        vec(at.lab, n, test::float_sentinel());
                    kernels::rgb_row_to_lightness_baseline(rgb.data() + at.rgb, n, profile,
                                                           base.data());
                    form.to_lightness(rgb.data() + at.rgb, n, profile, vec.data());
                    ASSERT_TRUE(test::same_bits(base.data(), vec.data(), n))
                        << form.name << ", " << where(profile, n, at);
                    ASSERT_TRUE(base.guards_kept() && vec.guards_kept())
                        << form.name << ", a write outside the row, " << where(profile, n, at);
                }
            }
        }
    }
}

TEST(LabKernels, LabToRgbFormsAgreeAtEveryLengthAndPlacement) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    for (const ToRgbForm& form : to_rgb_forms()) {
        for (const Profile profile : kProfiles) {
            for (const int n : kLengths) {
                for (const Placement at : kPlacements) {
                    std::vector<float> lab[3];
                    for (int c = 0; c < 3; ++c)
                        lab[c] = lab_channel(at.lab, n, c, static_cast<unsigned>(n));
                    const float* L = lab[0].data() + at.lab;
                    const float* a = lab[1].data() + at.lab;
                    const float* b = lab[2].data() + at.lab;
                    test::GuardedRow<std::uint8_t> base(at.rgb, 3 * n, kByteSentinel),
                        vec(at.rgb, 3 * n, kByteSentinel);
                    kernels::lab_row_to_rgb_baseline(L, a, b, n, profile, base.data());
                    form.to_rgb(L, a, b, n, profile, vec.data());
                    ASSERT_TRUE(test::same_bits(base.data(), vec.data(), 3 * std::size_t(n)))
                        << form.name << ", interleaved R, G, B bytes, " << where(profile, n, at);
                    ASSERT_TRUE(base.guards_kept() && vec.guards_kept())
                        << form.name << ", a write outside the row, " << where(profile, n, at);
                }
            }
        }
    }
}

// Every 8-bit colour to Lab and back, in rows of 65,536 colours, one profile
// per test. The way back starts from the Lab values of every colour, which land
// within a few millionths of a code boundary about a third of the time, so a
// form that rounds a single step differently shows here. Under the sanitizers,
// whose builds run many times slower, every sixteenth row is compared.
class EveryColour : public ::testing::TestWithParam<Profile> {};

TEST_P(EveryColour, FormsAgreeThereAndBack) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int kStep = 16;
#else
    constexpr int kStep = 1;
#endif
    constexpr int kRow = 1 << 16;
    const Profile profile = GetParam();
    const std::vector<ToLabForm> forms = to_lab_forms();
    std::vector<std::uint8_t> rgb(3 * kRow), base_rgb(3 * kRow), avx2_rgb(3 * kRow);
    std::vector<float> base[3], avx2[3], lightness[2];
    for (int c = 0; c < 3; ++c) base[c].resize(kRow), avx2[c].resize(kRow);
    for (std::vector<float>& l : lightness) l.resize(kRow);
    for (int row = 0; row < 256; row += kStep) {
        for (int i = 0; i < kRow; ++i) {
            const int v = row * kRow + i;
            rgb[3 * i] = static_cast<std::uint8_t>(v >> 16);
            rgb[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            rgb[3 * i + 2] = static_cast<std::uint8_t>(v);
        }
        const std::string colours = "colours " + std::to_string(row * kRow) + " to " +
                                    std::to_string(row * kRow + kRow - 1);
        kernels::rgb_row_to_lab_baseline(rgb.data(), kRow, profile, base[0].data(), base[1].data(),
                                         base[2].data());
        kernels::rgb_row_to_lightness_baseline(rgb.data(), kRow, profile, lightness[0].data());
        for (const ToLabForm& form : forms) {
            form.to_lab(rgb.data(), kRow, profile, avx2[0].data(), avx2[1].data(), avx2[2].data());
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(test::same_bits(base[c].data(), avx2[c].data(), kRow))
                    << form.name << ", to Lab, channel " << c << ", " << colours;
            }
            form.to_lightness(rgb.data(), kRow, profile, lightness[1].data());
            ASSERT_TRUE(test::same_bits(lightness[0].data(), lightness[1].data(), kRow))
                << form.name << ", lightness, " << colours;
        }
        // The lightness kernels promise the L of the whole conversion.
        ASSERT_TRUE(test::same_bits(base[0].data(), lightness[0].data(), kRow))
            << "lightness against the baseline's L, " << colours;
        kernels::lab_row_to_rgb_baseline(base[0].data(), base[1].data(), base[2].data(), kRow,
                                         profile, base_rgb.data());
        for (const ToRgbForm& form : to_rgb_forms()) {
            form.to_rgb(base[0].data(), base[1].data(), base[2].data(), kRow, profile,
                        avx2_rgb.data());
            ASSERT_TRUE(test::same_bits(base_rgb.data(), avx2_rgb.data(), 3 * kRow))
                << form.name << ", back to RGB, " << colours;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LabKernels, EveryColour, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return std::string(profile_key(info.param));
                         });

}  // namespace
}  // namespace lumarix
