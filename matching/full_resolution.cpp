#include "matching/full_resolution.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "colour/failures.hpp"
#include "matching/lab_stats.hpp"
#include "matching/strength_text.hpp"
#include "matching/strip_runner.hpp"

namespace lumarix {

RgbImage process_multicore(const RgbImage& src_rgb, const RgbImage& tgt_rgb, std::string_view cs,
                           double grain_strength, double structure_strength, int workers,
                           const std::stop_token& stop, EdgeMode edges) {
    workers = std::max(1, workers);
    const std::string line = "🔥 CPU cores: " + std::to_string(workers) +
                             " | Grain: " + shortest_decimal(grain_strength) +
                             " | Struct: " + shortest_decimal(structure_strength) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);

    const Profile profile = profile_from_key(cs);
    if (src_rgb.empty()) throw InputError("no reference image");
    if (tgt_rgb.empty()) throw InputError("no target image");
    const LabStats src_stats = compute_lab_stats_of_rgb(src_rgb, profile, workers, stop);
    const LabStats tgt_stats = compute_lab_stats_of_rgb(tgt_rgb, profile, workers, stop);
    return match_in_strips(tgt_rgb, src_stats, tgt_stats,
                           {std::string(cs), grain_strength, structure_strength, edges},
                           plan_strips(tgt_rgb.rows(), workers), stop, workers);
}

}  // namespace lumarix
