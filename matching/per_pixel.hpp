#pragma once
// The per-pixel part of a match, everything but the structure step (which
// reads a pixel's neighbours), for colours given as RGB samples in [0, 1]:
// what a 3D lookup table of the match holds.

#include <span>
#include <vector>

#include "colour/rgb_image.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"

namespace lumarix {

// The matched colour of each of the interleaved samples `rgb`, as samples in
// [0, 1] before quantisation. `target` is the target the statistics are of; it
// is needed where the gamut is fitted.
std::vector<float> match_samples(const MatchStats& reference, const MatchStats& target,
                                 const RgbImage& target_image, const MatchParams& params,
                                 std::span<const float> rgb, int workers);

}  // namespace lumarix
