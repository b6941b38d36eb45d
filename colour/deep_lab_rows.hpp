#pragma once
// Per-row Lab conversion of samples of more than 8 bits, and back to 16 bits. The formulas are
// those of the 8-bit row kernels (colour/lab_rows.hpp): the decode curve, the matrix and the
// Lab function in double precision, the inverse in single precision. The curves are evaluated
// for each sample instead of read from the table of 256 codes (16-bit samples through a table
// of the curve at each of the 65,536 values, which is the same evaluation done once), so a
// 16-bit sample of 257 v gives exactly the Lab of the 8-bit code v.

#include <cstdint>

#include "colour/profiles.hpp"

namespace lumarix {

// `rgb` holds n interleaved R,G,B samples; L, a and b receive n values each. Float samples
// are clipped to [0, 1] (NaN to 0) before they are decoded.
void deep_row_to_lab(const std::uint16_t* rgb, int n, Profile profile, float* L, float* a,
                     float* b);
void deep_row_to_lab(const float* rgb, int n, Profile profile, float* L, float* a, float* b);

// Lightness only, bit-identical to the L that deep_row_to_lab gives.
void deep_row_to_lightness(const std::uint16_t* rgb, int n, Profile profile, float* L);
void deep_row_to_lightness(const float* rgb, int n, Profile profile, float* L);

// `rgb` receives n interleaved 16-bit R,G,B samples: the encode curve (the 8-bit kernels' own,
// which they scale to 255 and truncate) scaled to 65535 and rounded, read from a table of
// parabolas within 0.01 of a step of the curve (so within one step of sample16_of).
// The 16-bit sample of one linear value from the curve evaluated directly: round(65535 curve(x)).
std::uint16_t sample16_of(Profile profile, double linear);
// The same of n values from the table that lab_row_to_rgb16 reads.
void samples16_from_table(Profile profile, const double* linear, int n, std::uint16_t* out);

void lab_row_to_rgb16(const float* L, const float* a, const float* b, int n, Profile profile,
                      std::uint16_t* rgb);

}  // namespace lumarix
