#pragma once
// The matching sequence over a target held whole in memory, as its own target
// statistics say: one pass converts every row to Lab and sums it, the transfer
// and grain then work in place, and the blurred rows feed the conversion back
// to RGB group by group. Every step runs over all rows on every worker; each
// pixel sees the same arithmetic as in the step-by-step Lab operations.

#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "matching/edge_mode.hpp"
#include "matching/lab_stats.hpp"

namespace lumarix {

RgbImage match_whole_image(const RgbImage& target, const LabStats& reference_stats, Profile profile,
                           double grain_strength, double structure_strength, int workers,
                           EdgeMode edges = EdgeMode::mirrored);

}  // namespace lumarix
