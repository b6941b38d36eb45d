#pragma once
// The full-resolution run: the whole target matched in parallel strips.

#include <chrono>
#include <stop_token>
#include <string>

#include "colour/rgb_image.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"
#include "matching/run_progress.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

// What a run did, for whoever shows it.
struct RunReport {
    int workers = 0;
    int strips = 0;
    int column_shares = 0;  // workers sharing each strip's columns
    std::chrono::milliseconds statistics{0};
    std::chrono::milliseconds matching{0};
};

// The console line of a run: "🔥 CPU cores: N | Grain: G | Struct: S".
std::string full_run_line(int workers, const MatchParams& params);

// Returns the matched target at its own size, from both images' statistics
// under the params' profile, in strips on `workers` threads (at least 1).
// Throws for an empty image or the first strip failure (after every strip has
// finished); throws RunStopped soon after `stop` is requested. Prints nothing:
// `report`, when given, receives what the run did; `progress`, when given, counts
// the parts of the matching as they finish.
RgbImage process_multicore(const RgbImage& src_rgb, const RgbImage& tgt_rgb,
                           const MatchParams& params, int workers = logical_processor_count(),
                           const std::stop_token& stop = {}, RunReport* report = nullptr,
                           RunProgress* progress = nullptr);

// The same from statistics already taken (from a look, or pooled over several
// targets): they must hold what params.method needs; the params' areas are not
// used.
RgbImage process_with_stats(const MatchStats& reference_stats, const MatchStats& target_stats,
                            const RgbImage& tgt_rgb, const MatchParams& params,
                            int workers = logical_processor_count(),
                            const std::stop_token& stop = {}, RunReport* report = nullptr,
                            RunProgress* progress = nullptr);

}  // namespace lumarix
