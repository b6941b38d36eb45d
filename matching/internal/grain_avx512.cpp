// The grain over sixteen values at a time, in grain_value's double precision
// and order. Its clamps are minimum and maximum instructions with the operands
// placed so that each keeps std::clamp's answer: a maximum or minimum returns
// its second operand when either is not a number or both are zeros, so the
// value goes second where it must pass through (the final clamp) and the bound
// goes second where not a number must become the bound (the mask, whose
// not-a-number and zero both darken nothing).

#include "matching/internal/grain_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined
// register, which its own warning then takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "matching/internal/pixel_ops.hpp"

namespace lumarix::kernels {
namespace {

// grain_value of eight values.
LUMARIX_AVX512 inline __m256 grain_eight(__m256 L, __m512d depth) {
    const __m512d zero = _mm512_setzero_pd();
    const __m512d l = _mm512_cvtps_pd(L);
    const __m512d knee = _mm512_set1_pd(kGrainKnee);
    const __m512d share = _mm512_div_pd(_mm512_sub_pd(knee, l), knee);
    // max(share, 0) is 0 for not a number, where the clamp keeps it: either
    // way the mask is not above 0 and nothing is darkened.
    const __m512d mask = _mm512_min_pd(_mm512_max_pd(share, zero), _mm512_set1_pd(1.0));
    const __mmask8 darkened = _mm512_cmp_pd_mask(mask, zero, _CMP_GT_OQ);
    const __m512d darkening = _mm512_maskz_mul_pd(darkened, depth, mask);
    const __m512d out =
        _mm512_min_pd(_mm512_set1_pd(100.0), _mm512_max_pd(zero, _mm512_sub_pd(l, darkening)));
    return _mm512_cvtpd_ps(out);
}

}  // namespace

LUMARIX_AVX512
void darken_values_avx512(float* L, int n, double strength) {
    const __m512d depth = _mm512_set1_pd(strength * kGrainDepth);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m256 lo = grain_eight(_mm256_loadu_ps(L + x), depth);
        const __m256 hi = grain_eight(_mm256_loadu_ps(L + x + 8), depth);
        _mm256_storeu_ps(L + x, lo);
        _mm256_storeu_ps(L + x + 8, hi);
    }
    for (; x + 8 <= n; x += 8) _mm256_storeu_ps(L + x, grain_eight(_mm256_loadu_ps(L + x), depth));
    if (x < n) {
        const __mmask8 left = static_cast<__mmask8>((1u << (n - x)) - 1u);
        const __m256 v = _mm256_maskz_loadu_ps(left, L + x);
        _mm256_mask_storeu_ps(L + x, left, grain_eight(v, depth));
    }
}

}  // namespace lumarix::kernels

#endif
