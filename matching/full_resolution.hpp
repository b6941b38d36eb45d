#pragma once
// The full-resolution run: the whole target matched in parallel strips.

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

#include <opencv2/core/mat.hpp>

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

// process_with_stats with the result handed on as it is made, for a caller that writes it out
// meanwhile: the result is made into `result` (allocated here, the target's size, before any
// strip starts), in strips of about kHandedOnStripRows rows from the top, and each worker offers
// itself between strips to side_work(final_rows, worker): rows [0, final_rows) of `result` are
// final then, `worker` is below `workers`, and side_work returns false when it has nothing to
// do. Every worker keeps offering itself, once no strip is left, until every row is final and
// side_work has nothing more. The same bits as process_with_stats for every worker count.
// Throws as process_with_stats does, or what side_work throws, once every worker has stopped.
inline constexpr int kHandedOnStripRows = 128;
void process_with_stats_handing_on(const MatchStats& reference_stats,
                                   const MatchStats& target_stats, const RgbImage& tgt_rgb,
                                   const MatchParams& params, int workers, cv::Mat& result,
                                   const std::function<bool(int, int)>& side_work);

}  // namespace lumarix
