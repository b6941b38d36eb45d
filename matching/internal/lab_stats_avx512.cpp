// The AVX-512 form of the moments of several rows at once (row_moments_of_rows):
// each register holds two rows' four partial sums of one channel, the first row
// in its low half, so every partial sum takes the same values in the same order
// as row_moments_baseline gives it row by row. One row's sums form chains of
// dependent additions; four rows side by side keep six chains in flight.

#include "colour/simd_clones.hpp"
#include "matching/internal/lab_stats_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined
// register, which its own warning then takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

namespace lumarix::kernels {
namespace {

// Values [i, i + 4) of two rows, widened: the first row's in the low half.
LUMARIX_AVX512 inline __m512d widened_pair(const float* first, const float* second, int i) {
    return _mm512_cvtps_pd(_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(first + i)),
                                                _mm_loadu_ps(second + i), 1));
}

// Rows 2p and 2p + 1 of the P pairs, for P = 1 or 2.
template <int P>
LUMARIX_AVX512 void pairs_of_rows(const float* const* L, const float* const* a,
                                  const float* const* b, int n, RowMoments* out) {
    const float* const* ch[3] = {L, a, b};
    const int whole = n - n % 4;
    __m512d s[P][3];
    for (int p = 0; p < P; ++p) {
        for (int c = 0; c < 3; ++c) s[p][c] = _mm512_setzero_pd();
    }
    for (int i = 0; i < whole; i += 4) {
        for (int p = 0; p < P; ++p) {
            for (int c = 0; c < 3; ++c) {
                s[p][c] = _mm512_add_pd(s[p][c], widened_pair(ch[c][2 * p], ch[c][2 * p + 1], i));
            }
        }
    }
    // Each row's sums as the baseline ends them: the last values into the first
    // partial sum, then the four partial sums in pairs.
    double mean[P][2][3];
    for (int p = 0; p < P; ++p) {
        for (int c = 0; c < 3; ++c) {
            alignas(64) double lane[8];
            _mm512_store_pd(lane, s[p][c]);
            for (int h = 0; h < 2; ++h) {
                const float* v = ch[c][2 * p + h];
                double* l = lane + 4 * h;
                for (int i = whole; i < n; ++i) l[0] += static_cast<double>(v[i]);
                RowMoments& m = out[2 * p + h];
                m.count = n;
                m.sum[c] = (l[0] + l[1]) + (l[2] + l[3]);
                mean[p][h][c] = m.sum[c] / n;
            }
            s[p][c] = _mm512_setzero_pd();
        }
    }
    __m512d centre[P][3];
    for (int p = 0; p < P; ++p) {
        for (int c = 0; c < 3; ++c) {
            centre[p][c] = _mm512_mask_blend_pd(0xF0, _mm512_set1_pd(mean[p][0][c]),
                                                _mm512_set1_pd(mean[p][1][c]));
        }
    }
    for (int i = 0; i < whole; i += 4) {
        for (int p = 0; p < P; ++p) {
            for (int c = 0; c < 3; ++c) {
                const __m512d d =
                    _mm512_sub_pd(widened_pair(ch[c][2 * p], ch[c][2 * p + 1], i), centre[p][c]);
                s[p][c] = _mm512_add_pd(s[p][c], _mm512_mul_pd(d, d));
            }
        }
    }
    for (int p = 0; p < P; ++p) {
        for (int c = 0; c < 3; ++c) {
            alignas(64) double lane[8];
            _mm512_store_pd(lane, s[p][c]);
            for (int h = 0; h < 2; ++h) {
                const float* v = ch[c][2 * p + h];
                double* l = lane + 4 * h;
                for (int i = whole; i < n; ++i) {
                    const double d = static_cast<double>(v[i]) - mean[p][h][c];
                    l[0] += d * d;
                }
                out[2 * p + h].squared_deviation[c] = (l[0] + l[1]) + (l[2] + l[3]);
            }
        }
    }
}

}  // namespace

LUMARIX_AVX512
void row_moments_of_rows_avx512(const float* const* L, const float* const* a, const float* const* b,
                                int rows, int n, RowMoments* out) {
    int r = 0;
    for (; r + 4 <= rows; r += 4) pairs_of_rows<2>(L + r, a + r, b + r, n, out + r);
    for (; r + 2 <= rows; r += 2) pairs_of_rows<1>(L + r, a + r, b + r, n, out + r);
    for (; r < rows; ++r) out[r] = row_moments_avx2(L[r], a[r], b[r], n);
}

}  // namespace lumarix::kernels

#endif
