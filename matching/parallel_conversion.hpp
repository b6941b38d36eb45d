#pragma once
// The whole-image Lab conversions spread over threads by rows. Every row is
// converted by the same kernel whatever the thread count, so the result is the
// same image as rgb_to_lab and lab_to_rgb give.

#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

LabImage rgb_to_lab_parallel(const RgbImage& img, Profile profile, int workers);
RgbImage lab_to_rgb_parallel(const LabImage& lab, Profile profile, int workers);

}  // namespace lumarix
