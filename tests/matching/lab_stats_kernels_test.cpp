// The forms of row_moments (matching/lab_stats_kernels.hpp), the baseline, AVX2
// and AVX-512's several rows at once, run side by side in this binary and
// compared bit for bit: rows of
// every length their four partial sums treat apart, each channel at an
// address of its own, and rows of Lab values, of one value, of an outlier and
// of magnitudes far apart.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "matching/internal/lab_stats_kernels.hpp"
#include "support/digest.hpp"
#include "support/kernel_forms.hpp"

namespace lumarix {
namespace {

using Moments = RowMoments (*)(const float*, const float*, const float*, int);

#if LUMARIX_HAVE_AVX2_KERNELS
constexpr Moments kAvx2 = kernels::row_moments_avx2;
#else
constexpr Moments kAvx2 = nullptr;
#endif

enum class Values { lab, constant, outlier, far_apart };
constexpr Values kValues[] = {Values::lab, Values::constant, Values::outlier, Values::far_apart};
const char* name_of(Values v) {
    switch (v) {
        case Values::lab:
            return "Lab values";
        case Values::constant:
            return "one value";
        case Values::outlier:
            return "an outlier";
        case Values::far_apart:
            return "magnitudes far apart";
    }
    return "";
}

float value(Values kind, int channel, int i) {
    const std::uint32_t h = test::mix(static_cast<std::uint32_t>(3 * i + channel) * 2654435761u);
    const float u = static_cast<float>(h & 0xFFFFF) / static_cast<float>(0xFFFFF);
    switch (kind) {
        case Values::lab:
            return channel == 0 ? 100.0f * u : -128.0f + 255.0f * u;
        case Values::constant:
            return channel == 0 ? 53.2389f : channel == 1 ? -0.1f : 80.0f;
        case Values::outlier:
            return i == 5 ? 1e6f : 50.0f + u;
        case Values::far_apart:
            return (h >> 20) % 3u == 0 ? 3e15f * u : (h >> 20) % 3u == 1 ? -1e-20f * u : u;
    }
    return 0.0f;
}

// Row lengths: empty, one, odd; both sides of the groups of four; long rows.
constexpr int kLengths[] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   9,    11,   12,   13,
                            15, 16, 17, 31, 33, 64, 127, 128, 129, 1000, 4097, 9000, 100003};

// Where each channel starts, in floats past a 32-byte boundary.
constexpr std::array<int, 3> kPlacements[] = {{0, 0, 0}, {1, 2, 3}, {3, 1, 2}, {5, 7, 6}};

TEST(RowMomentKernels, FormsAgreeAtEveryLengthPlacementAndKindOfValues) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    for (const Values kind : kValues) {
        for (const int n : kLengths) {
            for (const std::array<int, 3>& at : kPlacements) {
                // Each channel in a buffer that ends with it.
                std::vector<float> ch[3];
                for (int c = 0; c < 3; ++c) {
                    ch[c].resize(static_cast<std::size_t>(at[c] + n));
                    for (int i = 0; i < n; ++i) ch[c][at[c] + i] = value(kind, c, i);
                }
                const float* L = ch[0].data() + at[0];
                const float* a = ch[1].data() + at[1];
                const float* b = ch[2].data() + at[2];
                const RowMoments base = kernels::row_moments_baseline(L, a, b, n);
                const RowMoments avx2 = kAvx2(L, a, b, n);
                const std::string where = std::string(name_of(kind)) + ", " + std::to_string(n) +
                                          " values, channels at +" + std::to_string(at[0]) + ", +" +
                                          std::to_string(at[1]) + ", +" + std::to_string(at[2]) +
                                          "; indices are L, a, b";
                ASSERT_TRUE(test::same_bits(base.sum.data(), avx2.sum.data(), 3))
                    << "sums, " << where;
                ASSERT_TRUE(test::same_bits(base.squared_deviation.data(),
                                            avx2.squared_deviation.data(), 3))
                    << "squared deviations, " << where;
                ASSERT_EQ(base.count, avx2.count) << where;
            }
        }
    }
}

// The AVX-512 form takes up to four rows side by side, two to a register: every
// number of rows it splits apart, each row of its own values and length, each
// against the baseline's moments of that row alone.
TEST(RowMomentKernels, SeveralRowsAtOnceAgreeWithEachRowAlone) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
#if LUMARIX_HAVE_AVX2_KERNELS
    if (!avx512_kernels()) GTEST_SKIP() << "this processor has no AVX-512";
    constexpr int kMostRows = 9;
    for (const Values kind : kValues) {
        for (const int n : kLengths) {
            for (int rows = 1; rows <= kMostRows; ++rows) {
                std::vector<std::vector<float>> ch(3 * static_cast<std::size_t>(rows));
                const float* L[kMostRows];
                const float* a[kMostRows];
                const float* b[kMostRows];
                for (int r = 0; r < rows; ++r) {
                    for (int c = 0; c < 3; ++c) {
                        // Each row's channel at an address of its own, its values shifted.
                        std::vector<float>& v = ch[3 * static_cast<std::size_t>(r) + c];
                        const int at = (r + 2 * c) % 7;
                        v.resize(static_cast<std::size_t>(at + n));
                        for (int i = 0; i < n; ++i) v[at + i] = value(kind, c, i + 1000 * r);
                        (c == 0 ? L : c == 1 ? a : b)[r] = v.data() + at;
                    }
                }
                RowMoments together[kMostRows];
                kernels::row_moments_of_rows_avx512(L, a, b, rows, n, together);
                for (int r = 0; r < rows; ++r) {
                    const RowMoments alone = kernels::row_moments_baseline(L[r], a[r], b[r], n);
                    const std::string where =
                        std::string(name_of(kind)) + ", " + std::to_string(n) + " values, row " +
                        std::to_string(r) + " of " + std::to_string(rows) + "; indices are L, a, b";
                    ASSERT_TRUE(test::same_bits(alone.sum.data(), together[r].sum.data(), 3))
                        << "sums, " << where;
                    ASSERT_TRUE(test::same_bits(alone.squared_deviation.data(),
                                                together[r].squared_deviation.data(), 3))
                        << "squared deviations, " << where;
                    ASSERT_EQ(alone.count, together[r].count) << where;
                }
            }
        }
    }
#endif
}

}  // namespace
}  // namespace lumarix
