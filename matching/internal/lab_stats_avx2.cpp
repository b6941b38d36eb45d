// The AVX2 form of row_moments: each channel's four partial sums are the four
// lanes of one register, and the three channels run side by side, so every
// partial sum takes the same values in the same order as in the baseline.

#include "colour/simd_clones.hpp"
#include "matching/lab_stats.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

namespace lumarix::kernels {
namespace {

LUMARIX_AVX2 inline __m256d widened(const float* v) {
    return _mm256_cvtps_pd(_mm_loadu_ps(v));
}

}  // namespace

LUMARIX_AVX2
RowMoments row_moments_avx2(const float* L, const float* a, const float* b, int n) {
    const float* ch[3] = {L, a, b};
    const int whole = n - n % 4;
    RowMoments m;
    m.count = n;
    __m256d s[3] = {_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
    for (int i = 0; i < whole; i += 4) {
        for (int c = 0; c < 3; ++c) s[c] = _mm256_add_pd(s[c], widened(ch[c] + i));
    }
    double mean[3];
    for (int c = 0; c < 3; ++c) {
        alignas(32) double lane[4];
        _mm256_store_pd(lane, s[c]);
        for (int i = whole; i < n; ++i) lane[0] += static_cast<double>(ch[c][i]);
        m.sum[c] = (lane[0] + lane[1]) + (lane[2] + lane[3]);
        mean[c] = m.sum[c] / n;
        s[c] = _mm256_setzero_pd();
    }
    const __m256d centre[3] = {_mm256_set1_pd(mean[0]), _mm256_set1_pd(mean[1]),
                               _mm256_set1_pd(mean[2])};
    for (int i = 0; i < whole; i += 4) {
        for (int c = 0; c < 3; ++c) {
            const __m256d d = _mm256_sub_pd(widened(ch[c] + i), centre[c]);
            s[c] = _mm256_add_pd(s[c], _mm256_mul_pd(d, d));
        }
    }
    for (int c = 0; c < 3; ++c) {
        alignas(32) double lane[4];
        _mm256_store_pd(lane, s[c]);
        for (int i = whole; i < n; ++i) {
            const double d = static_cast<double>(ch[c][i]) - mean[c];
            lane[0] += d * d;
        }
        m.squared_deviation[c] = (lane[0] + lane[1]) + (lane[2] + lane[3]);
    }
    return m;
}

}  // namespace lumarix::kernels

#endif
