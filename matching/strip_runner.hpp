#pragma once
// Runs the matching sequence over a target in strips on a pool of workers and
// assembles the result. Each strip sees the whole target's statistics and its
// neighbours' rows, so the result is the same for every strip plan and every
// way of sharing a strip's columns.

#include <stop_token>
#include <string>
#include <vector>

#include "colour/rgb_image.hpp"
#include "matching/edge_mode.hpp"
#include "matching/lab_stats.hpp"
#include "matching/strip_plan.hpp"

namespace lumarix {

struct MatchSettings {
    std::string cs = "sRGB";
    double grain_strength = 0.0;
    double structure_strength = 0.0;
    EdgeMode edges = EdgeMode::mirrored;
};

// With more workers than strips (0: as many as strips), the strips' columns
// are shared out among them, in spans of at least kMinSharedColumns.
inline constexpr int kMinSharedColumns = 256;
RgbImage match_in_strips(const RgbImage& target, const LabStats& reference_stats,
                         const LabStats& target_stats, const MatchSettings& settings,
                         const std::vector<StripSpan>& plan, const std::stop_token& stop = {},
                         int workers = 0);

}  // namespace lumarix
