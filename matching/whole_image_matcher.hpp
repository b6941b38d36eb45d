#pragma once
// The matching sequence over a target held whole in memory as Lab planes, with
// the statistics already taken: rows on every worker without the structure
// step, bands of columns over all rows with it (each streamed through the
// structure pass of a strip). Each pixel sees the same arithmetic as in the
// step-by-step Lab operations.

#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "matching/edge_mode.hpp"
#include "matching/lab_stats.hpp"

namespace lumarix {

RgbImage match_lab_image(const LabImage& target, const LabStats& reference_stats,
                         const LabStats& target_stats, Profile profile, double grain_strength,
                         double structure_strength, int workers,
                         EdgeMode edges = EdgeMode::mirrored);

// The Lab planes of `rgb` and their statistics, in one pass on `workers` threads.
struct LabWithStats {
    LabImage lab;
    LabStats stats;
};
LabWithStats lab_with_stats(const RgbImage& rgb, Profile profile, int workers);

}  // namespace lumarix
