#pragma once
// The forms of the per-row Lab kernels behind lab_rows.hpp: the baseline, in
// plain C++ built for the x86-64 baseline alone, and the AVX2 one where the
// build has it. Both give the same bits (tests/colour/lab_kernels_test.cpp
// compares them); the AVX2 forms leave the last few pixels of a row to the
// baseline.

#include <cstdint>

#include "colour/profiles.hpp"
#include "colour/simd_clones.hpp"

namespace lumarix::kernels {

void rgb_row_to_lab_baseline(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a,
                             float* b);
void rgb_row_to_lightness_baseline(const std::uint8_t* rgb, int n, Profile profile, float* L);
void lab_row_to_rgb_baseline(const float* L, const float* a, const float* b, int n, Profile profile,
                             std::uint8_t* rgb);

#if LUMARIX_HAVE_AVX2_KERNELS
void rgb_row_to_lab_avx2(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a,
                         float* b);
void rgb_row_to_lightness_avx2(const std::uint8_t* rgb, int n, Profile profile, float* L);
void lab_row_to_rgb_avx2(const float* L, const float* a, const float* b, int n, Profile profile,
                         std::uint8_t* rgb);
// Eight pixels at a time where the processor has AVX-512 (avx512_kernels()).
void rgb_row_to_lab_avx512(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a,
                           float* b);
void rgb_row_to_lightness_avx512(const std::uint8_t* rgb, int n, Profile profile, float* L);
void lab_row_to_rgb_avx512(const float* L, const float* a, const float* b, int n, Profile profile,
                           std::uint8_t* rgb);
#endif

}  // namespace lumarix::kernels
