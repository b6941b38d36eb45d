#pragma once
// A picture of the colours a look holds, for showing a look where its reference
// image would be: each column is the colour at one rank of the look's three
// distributions (the darkest, least red and least yellow values on the left,
// the lightest on the right), in the look's profile.

#include "colour/rgb_image.hpp"
#include "looks/look_file.hpp"

namespace lumarix {

inline constexpr int kSwatchWidth = 256;
inline constexpr int kSwatchHeight = 96;

// Throws std::invalid_argument when the look holds no histograms or no pixel.
RgbImage look_swatch(const Look& look, int width = kSwatchWidth, int height = kSwatchHeight);

}  // namespace lumarix
