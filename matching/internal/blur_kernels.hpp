#pragma once
// The forms of the blur kernels behind gaussian_blur.hpp: the baseline, in
// plain C++, and the AVX2 and AVX-512 ones where the build has them. All sum
// every output in the same order and give the same bits.

#include "colour/simd_clones.hpp"

namespace lumarix::kernels {

void blur_padded_row_baseline(const float* padded, int n, int reach, const float* weights,
                              float* out);
void blur_column_rows_baseline(const float* const* rows, int count, int w, int reach,
                               const float* weights, float* const* out);

#if LUMARIX_HAVE_AVX2_KERNELS
void blur_padded_row_avx2(const float* padded, int n, int reach, const float* weights, float* out);
void blur_column_rows_avx2(const float* const* rows, int count, int w, int reach,
                           const float* weights, float* const* out);
// Where the processor has AVX-512 (avx512_kernels()).
void blur_padded_row_avx512(const float* padded, int n, int reach, const float* weights,
                            float* out);
void blur_column_rows_avx512(const float* const* rows, int count, int w, int reach,
                             const float* weights, float* const* out);
#endif

}  // namespace lumarix::kernels
