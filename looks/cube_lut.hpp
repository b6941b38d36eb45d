#pragma once
// The per-pixel part of a match as a 3D lookup table in the .cube format that
// grading and compositing tools read: TITLE, LUT_3D_SIZE, DOMAIN_MIN and
// DOMAIN_MAX, then size^3 lines of R G B in [0, 1], red changing fastest.

#include <string>

#include "colour/rgb_image.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"

namespace lumarix {

inline constexpr int kDefaultLutSize = 33;
inline constexpr int kMinLutSize = 2;
inline constexpr int kMaxLutSize = 65;

// The table of `size` points a side (InputError outside [2, 65]).
std::string cube_lut(const MatchStats& reference, const MatchStats& target,
                     const RgbImage& target_image, const MatchParams& params, int size,
                     const std::string& title, int workers);

}  // namespace lumarix
