#pragma once
// Per-row Lab conversion kernels. The whole-image conversions and the fused
// matching pipeline both run these, so they agree to the last bit.

#include <cstdint>

#include "colour/profiles.hpp"

namespace lumarix {

// `rgb` holds n interleaved R,G,B pixels; L, a and b receive n values each.
void rgb_row_to_lab(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a, float* b);

// Lightness only, bit-identical to the L that rgb_row_to_lab gives.
void rgb_row_to_lightness(const std::uint8_t* rgb, int n, Profile profile, float* L);

// `rgb` receives n interleaved R,G,B pixels.
void lab_row_to_rgb(const float* L, const float* a, const float* b, int n, Profile profile,
                    std::uint8_t* rgb);

}  // namespace lumarix
