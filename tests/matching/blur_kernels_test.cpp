// The forms of each blur kernel (matching/blur_kernels.hpp), the baseline, AVX2
// and, where the processor has it, AVX-512, run side by side in this binary and
// compared bit for bit: both
// structure kernels and two of other reaches, rows of every length the loops
// treat apart, unaligned rows, mirrored and wrapped edges (also on images
// smaller than a kernel's reach) and spans inside a longer row.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "matching/internal/blur_kernels.hpp"
#include "matching/internal/gaussian_blur.hpp"
#include "support/digest.hpp"
#include "support/kernel_forms.hpp"

namespace lumarix {
namespace {

using RowBlur = void (*)(const float*, int, int, const float*, float*);
using ColumnBlur = void (*)(const float* const*, int, int, int, const float*, float* const*);

// The vector forms this processor runs, each compared with the baseline.
struct BlurForm {
    const char* name;
    RowBlur row;
    ColumnBlur column;
};
std::vector<BlurForm> blur_forms() {
    std::vector<BlurForm> forms;
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx2_kernels()) {
        forms.push_back({"AVX2", kernels::blur_padded_row_avx2, kernels::blur_column_rows_avx2});
    }
    if (avx512_kernels()) {
        forms.push_back(
            {"AVX-512", kernels::blur_padded_row_avx512, kernels::blur_column_rows_avx512});
    }
#endif
    return forms;
}

struct Kernel {
    const char* name;
    GaussianKernel k;
};
const Kernel& kernel(int i) {
    static const Kernel kernels[] = {{"coarse", GaussianKernel::coarse()},
                                     {"fine", GaussianKernel::fine()},
                                     {"1 tap", GaussianKernel({1, 1.0})},
                                     {"15 taps", GaussianKernel({15, 3.0})}};
    return kernels[i];
}
constexpr int kKernels = 4;

// Where the rows start, in floats past a 32-byte boundary.
struct Placement {
    int in, out;
};
constexpr Placement kPlacements[] = {{0, 0}, {1, 1}, {3, 2}, {5, 7}};

// How the values past a row's ends are made.
enum class Ends { mirrored, wrapped, span };
constexpr Ends kEnds[] = {Ends::mirrored, Ends::wrapped, Ends::span};
const char* name_of(Ends e) {
    return e == Ends::mirrored ? "mirrored" : e == Ends::wrapped ? "wrapped" : "a span";
}

// Lightness-like values with a few far outside any lightness and exact zeros.
float value(std::uint32_t seed, int i) {
    const std::uint32_t h = test::mix(seed * 0x9E3779B9u + static_cast<std::uint32_t>(i));
    if (h % 41u == 0) return h & 0x100 ? 3e30f : -2e29f;
    if (h % 43u == 0) return 0.0f;
    return -10.0f + static_cast<float>(h % 120001u) / 1000.0f;
}

// A padded row: n values with `reach` before and after, `offset` floats into
// a buffer that ends with them. Mirrored and wrapped ends are made from the n
// values as blur_row makes them; a span's neighbours are values of their own.
std::vector<float> padded_row(int offset, int n, int reach, Ends ends) {
    std::vector<float> padded(static_cast<std::size_t>(offset + n + 2 * reach));
    float* p = padded.data() + offset;
    for (int i = 0; i < n + 2 * reach; ++i) p[i] = value(static_cast<std::uint32_t>(n), i);
    if (ends == Ends::mirrored) {
        mirror_row_ends(p, 0, n, n, reach);
    } else if (ends == Ends::wrapped) {
        for (int j = 0; j < reach; ++j) {
            p[j] = p[reach + edge_index(j - reach, n, EdgeMode::wrapped)];
            p[n + reach + j] = p[reach + edge_index(n + j, n, EdgeMode::wrapped)];
        }
    }
    return padded;
}

// Row lengths: empty, one, odd; both sides of the AVX2 blocks of 8 and 32, of
// the AVX-512 blocks of 16 and 64 (and 64 + 16 + 8 + 7), of a reach of 40, of
// the baseline's chunks of 512; a column tile with its margins (1104); long rows.
constexpr int kRowLengths[] = {0,   1,   2,   3,   5,   7,   8,    9,    15,   16,   17,  31,
                               32,  33,  39,  40,  41,  63,  64,   65,   79,   80,   81,  95,
                               127, 128, 129, 511, 512, 513, 1023, 1024, 1025, 1104, 4099};

TEST(BlurKernels, RowFormsAgreeAtEveryLengthPlacementAndEnd) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    for (const BlurForm& form : blur_forms()) {
        for (int k = 0; k < kKernels; ++k) {
            const int reach = kernel(k).k.reach();
            const float* weights = kernel(k).k.weights();
            for (const int n : kRowLengths) {
                for (const Ends ends : kEnds) {
                    if (n == 0 && ends != Ends::span) continue;  // nothing to mirror or wrap
                    for (const Placement at : kPlacements) {
                        const std::vector<float> padded = padded_row(at.in, n, reach, ends);
                        test::GuardedRow<float> base(at.out, n, test::float_sentinel()),
                            avx2(at.out, n, test::float_sentinel());
                        kernels::blur_padded_row_baseline(padded.data() + at.in, n, reach, weights,
                                                          base.data());
                        form.row(padded.data() + at.in, n, reach, weights, avx2.data());
                        const std::string where =
                            std::string(form.name) + ", " + kernel(k).name + " kernel, " +
                            std::to_string(n) + " values, " + name_of(ends) + " ends, in at +" +
                            std::to_string(at.in) + ", out at +" + std::to_string(at.out);
                        ASSERT_TRUE(test::same_bits(base.data(), avx2.data(), std::size_t(n)))
                            << where;
                        ASSERT_TRUE(base.guards_kept() && avx2.guards_kept())
                            << "a write outside the row, " << where;
                    }
                }
            }
        }
    }
}

// Output rows [first, first + count) of an image of `rows` rows.
struct Columns {
    int rows, first, count;
    Ends ends;  // a span: the rows around the output rows are all inside the image
};
constexpr Columns kColumnCases[] = {
    {1, 0, 1, Ends::mirrored},   {1, 0, 1, Ends::wrapped},    {3, 0, 3, Ends::mirrored},
    {3, 0, 3, Ends::wrapped},    {7, 2, 5, Ends::mirrored},   {7, 0, 7, Ends::wrapped},
    {100, 0, 9, Ends::mirrored}, {100, 91, 9, Ends::wrapped}, {100, 0, 4, Ends::wrapped},
    {200, 60, 8, Ends::span},    {200, 80, 13, Ends::span},   {200, 40, 4, Ends::span},
};

// Widths: empty, one, odd; both sides of the AVX2 blocks of 8 and 16 columns,
// of the AVX-512 blocks of 16 and 32 (and 32 + 16 + 8 + 7), and of the
// baseline's chunks of 512.
constexpr int kWidths[] = {0,  1,  3,  7,  8,  9,  15, 16,  17,  24,  31,  32,
                           33, 47, 48, 49, 63, 64, 65, 511, 512, 513, 1025};

TEST(BlurKernels, ColumnFormsAgreeAtEveryWidthPlacementAndEdge) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    for (const BlurForm& form : blur_forms()) {
        for (int k = 0; k < kKernels; ++k) {
            const int reach = kernel(k).k.reach();
            const float* weights = kernel(k).k.weights();
            for (const Columns& c : kColumnCases) {
                if (c.ends == Ends::span && (c.first < reach || c.first + c.count + reach > c.rows))
                    continue;  // the span needs its reach of rows inside the image
                for (const int w : kWidths) {
                    for (const Placement at : kPlacements) {
                        // Each row in a buffer that ends with it.
                        std::vector<std::vector<float>> image(static_cast<std::size_t>(c.rows));
                        for (int y = 0; y < c.rows; ++y) {
                            image[y].resize(static_cast<std::size_t>(at.in + w));
                            for (int x = 0; x < w; ++x)
                                image[y][at.in + x] = value(static_cast<std::uint32_t>(y), x);
                        }
                        const EdgeMode edges =
                            c.ends == Ends::wrapped ? EdgeMode::wrapped : EdgeMode::mirrored;
                        std::vector<const float*> taps;
                        for (int i = 0; i < c.count + 2 * reach; ++i) {
                            const int y = edge_index(c.first - reach + i, c.rows, edges);
                            taps.push_back(image[y].data() + at.in);
                        }
                        std::vector<test::GuardedRow<float>> base, avx2;
                        std::vector<float*> base_rows, avx2_rows;
                        for (int g = 0; g < c.count; ++g) {
                            base.emplace_back(at.out, w, test::float_sentinel());
                            avx2.emplace_back(at.out, w, test::float_sentinel());
                        }
                        for (int g = 0; g < c.count; ++g) {
                            base_rows.push_back(base[g].data());
                            avx2_rows.push_back(avx2[g].data());
                        }
                        kernels::blur_column_rows_baseline(taps.data(), c.count, w, reach, weights,
                                                           base_rows.data());
                        form.column(taps.data(), c.count, w, reach, weights, avx2_rows.data());
                        for (int g = 0; g < c.count; ++g) {
                            const std::string where =
                                std::string(form.name) + ", " + kernel(k).name +
                                " kernel, output row " + std::to_string(c.first + g) + " of " +
                                std::to_string(c.count) + " from " + std::to_string(c.first) +
                                " in " + std::to_string(c.rows) + " rows, " + name_of(c.ends) +
                                " edges, " + std::to_string(w) + " columns, in at +" +
                                std::to_string(at.in) + ", out at +" + std::to_string(at.out);
                            ASSERT_TRUE(
                                test::same_bits(base[g].data(), avx2[g].data(), std::size_t(w)))
                                << where;
                            ASSERT_TRUE(base[g].guards_kept() && avx2[g].guards_kept())
                                << "a write outside the row, " << where;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace lumarix
