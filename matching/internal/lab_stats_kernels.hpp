#pragma once
// The forms of row_moments behind lab_stats.hpp: the baseline, in plain C++,
// and the AVX2 one where the build has it. Both give the same bits.

#include "colour/simd_clones.hpp"
#include "matching/lab_stats.hpp"

namespace lumarix::kernels {

RowMoments row_moments_baseline(const float* L, const float* a, const float* b, int n);

#if LUMARIX_HAVE_AVX2_KERNELS
RowMoments row_moments_avx2(const float* L, const float* a, const float* b, int n);
#endif

}  // namespace lumarix::kernels
