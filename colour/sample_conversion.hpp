#pragma once
// Colours given as samples in [0, 1] of any precision, not as 8-bit codes: the
// same formulas as the row kernels (double-precision decoding, matrix and Lab
// function, single-precision inverse), with the curves evaluated for each
// sample instead of read from a table of the 256 codes.

#include "colour/profiles.hpp"

namespace lumarix {

// `rgb` holds n interleaved R, G, B samples in [0, 1].
void rgb_samples_to_lab(const float* rgb, int n, Profile profile, float* L, float* a, float* b);

// `rgb` receives n interleaved samples in [0, 1]: the encoded value before any
// quantisation, each channel clipped to the profile's range.
void lab_to_rgb_samples(const float* L, const float* a, const float* b, int n, Profile profile,
                        float* rgb);

}  // namespace lumarix
