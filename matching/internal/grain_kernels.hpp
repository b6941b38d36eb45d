#pragma once
// The AVX-512 form of the grain loop behind row_transfer.hpp, where the build
// and the processor have it (avx512_kernels()); it gives grain_value's bits
// for every value, not-a-number, infinities and zeros of either sign included.

#include "colour/simd_clones.hpp"

namespace lumarix::kernels {

#if LUMARIX_HAVE_AVX2_KERNELS
void darken_values_avx512(float* L, int n, double strength);
#endif

}  // namespace lumarix::kernels
