#pragma once
// Whole-image conversion between RgbImage and LabImage under a colour profile.

#include <string_view>

#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

LabImage rgb_to_lab(const RgbImage& img_rgb, Profile profile = Profile::sRGB);
RgbImage lab_to_rgb(const LabImage& lab, Profile profile = Profile::sRGB);
// The same under a profile key; an unknown key throws std::invalid_argument.
LabImage rgb_to_lab(const RgbImage& img_rgb, std::string_view cs);
RgbImage lab_to_rgb(const LabImage& lab, std::string_view cs);

}  // namespace lumarix
