#pragma once
// The row pipeline over a target held whole in memory as Lab planes, with the
// statistics already taken: regions of rows on every worker without the
// structure step, bands of columns over all rows with it, so that no row is
// blurred twice.

#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/lab_stats.hpp"

namespace lumarix {

RgbImage match_lab_image(const LabImage& target, const PreparedMatch& match, int workers);

// The Lab planes of `rgb`, converted on `workers` threads.
LabImage rgb_to_lab_planes(const RgbImage& rgb, Profile profile, int workers);

}  // namespace lumarix
