#pragma once
// Small AVX2 helpers shared by the Lab row kernels' AVX2 forms. Only for
// functions compiled with LUMARIX_AVX2.

#include "colour/simd_clones.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace lumarix::kernels::avx2 {

LUMARIX_AVX2 inline __m256d splat(double v) {
    return _mm256_set1_pd(v);
}
LUMARIX_AVX2 inline __m256 splat(float v) {
    return _mm256_set1_ps(v);
}

// Gathers with every lane enabled (the unmasked forms start from an undefined
// register, which the compiler warns about).
LUMARIX_AVX2 inline __m256d gather(const double* base, __m128i index32) {
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index32, all, 8);
}
LUMARIX_AVX2 inline __m256d gather(const double* base, __m256i index64) {
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i64gather_pd(_mm256_setzero_pd(), base, index64, all, 8);
}

// One row of the matrix times (r, g, b), summed left to right.
LUMARIX_AVX2 inline __m256d matrix_row(const std::array<double, 3>& m, __m256d r, __m256d g,
                                       __m256d b) {
    return _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(splat(m[0]), r), _mm256_mul_pd(splat(m[1]), g)),
        _mm256_mul_pd(splat(m[2]), b));
}

// Interleaves four pixels' codes into 12 bytes at `out`.
LUMARIX_AVX2 inline void store_four(__m128i r, __m128i g, __m128i b, std::uint8_t* out) {
    const __m128i packed =
        _mm_or_si128(r, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(b, 16)));
    const __m128i bytes = _mm_shuffle_epi8(
        packed, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const int last = _mm_extract_epi32(bytes, 2);
    std::memcpy(out + 8, &last, 4);
}

}  // namespace lumarix::kernels::avx2

#endif
