// The AVX2 forms of the blur kernels: the outputs of a block stay in registers
// while the taps go by, each output summed in the baseline's order (centre
// first, then the mirrored pairs from the outside in).

#include "matching/internal/blur_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

namespace lumarix::kernels {
namespace {

// Outputs [x, x + 8 B) of a padded row.
template <int B>
LUMARIX_AVX2 inline void row_block(const float* p, int x, int reach, const float* kw, float* out) {
    __m256 acc[B];
    const __m256 centre = _mm256_set1_ps(kw[reach]);
    for (int b = 0; b < B; ++b)
        acc[b] = _mm256_mul_ps(centre, _mm256_loadu_ps(p + x + reach + 8 * b));
    for (int i = 0; i < reach; ++i) {
        const __m256 wi = _mm256_set1_ps(kw[i]);
        const float* left = p + x + i;
        const float* right = p + x + 2 * reach - i;
        for (int b = 0; b < B; ++b) {
            const __m256 pair =
                _mm256_add_ps(_mm256_loadu_ps(left + 8 * b), _mm256_loadu_ps(right + 8 * b));
            acc[b] = _mm256_add_ps(acc[b], _mm256_mul_ps(wi, pair));
        }
    }
    for (int b = 0; b < B; ++b) _mm256_storeu_ps(out + x + 8 * b, acc[b]);
}

// Columns [x, x + 8 B) of output rows [g0, g0 + G).
template <int G, int B>
LUMARIX_AVX2 inline void column_block(const float* const* rows, int g0, int x, int reach,
                                      const float* kw, float* const* out) {
    __m256 acc[G][B];
    const __m256 centre = _mm256_set1_ps(kw[reach]);
    for (int g = 0; g < G; ++g) {
        const float* c = rows[g0 + g + reach] + x;
        for (int b = 0; b < B; ++b) acc[g][b] = _mm256_mul_ps(centre, _mm256_loadu_ps(c + 8 * b));
    }
    for (int i = 0; i < reach; ++i) {
        const __m256 wi = _mm256_set1_ps(kw[i]);
        for (int g = 0; g < G; ++g) {
            const float* top = rows[g0 + g + i] + x;
            const float* bottom = rows[g0 + g + 2 * reach - i] + x;
            for (int b = 0; b < B; ++b) {
                const __m256 pair =
                    _mm256_add_ps(_mm256_loadu_ps(top + 8 * b), _mm256_loadu_ps(bottom + 8 * b));
                acc[g][b] = _mm256_add_ps(acc[g][b], _mm256_mul_ps(wi, pair));
            }
        }
    }
    for (int g = 0; g < G; ++g) {
        for (int b = 0; b < B; ++b) _mm256_storeu_ps(out[g0 + g] + x + 8 * b, acc[g][b]);
    }
}

template <int G>
LUMARIX_AVX2 inline int column_blocks(const float* const* rows, int g0, int w, int reach,
                                      const float* kw, float* const* out) {
    int x = 0;
    for (; x + 16 <= w; x += 16) column_block<G, 2>(rows, g0, x, reach, kw, out);
    for (; x + 8 <= w; x += 8) column_block<G, 1>(rows, g0, x, reach, kw, out);
    return x;
}

}  // namespace

LUMARIX_AVX2
void blur_padded_row_avx2(const float* padded, int n, int reach, const float* weights, float* out) {
    int x = 0;
    for (; x + 32 <= n; x += 32) row_block<4>(padded, x, reach, weights, out);
    for (; x + 8 <= n; x += 8) row_block<1>(padded, x, reach, weights, out);
    blur_padded_row_baseline(padded + x, n - x, reach, weights, out + x);
}

LUMARIX_AVX2
void blur_column_rows_avx2(const float* const* rows, int count, int w, int reach,
                           const float* weights, float* const* out) {
    int g0 = 0, x = 0;
    for (; g0 + 4 <= count; g0 += 4) x = column_blocks<4>(rows, g0, w, reach, weights, out);
    for (; g0 < count; ++g0) x = column_blocks<1>(rows, g0, w, reach, weights, out);
    // The last columns, fewer than 8, one value at a time in the same order.
    for (; x < w; ++x) {
        for (int g = 0; g < count; ++g) {
            float o = weights[reach] * rows[g + reach][x];
            for (int i = 0; i < reach; ++i) {
                o = o + weights[i] * (rows[g + i][x] + rows[g + 2 * reach - i][x]);
            }
            out[g][x] = o;
        }
    }
}

}  // namespace lumarix::kernels

#endif
