#pragma once
// The forms of row_moments behind lab_stats.hpp: the baseline, in plain C++,
// and the AVX2 one where the build has it, and an AVX-512 form of several rows
// at once. All give the same bits.

#include "colour/simd_clones.hpp"
#include "matching/lab_stats.hpp"

namespace lumarix::kernels {

RowMoments row_moments_baseline(const float* L, const float* a, const float* b, int n);

#if LUMARIX_HAVE_AVX2_KERNELS
RowMoments row_moments_avx2(const float* L, const float* a, const float* b, int n);
// row_moments of each of `rows` rows of n values, where avx512_kernels() says so.
void row_moments_of_rows_avx512(const float* const* L, const float* const* a, const float* const* b,
                                int rows, int n, RowMoments* out);
#endif

}  // namespace lumarix::kernels
