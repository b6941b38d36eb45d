/*
 * Runs the 8-bit match at full size by two routes. The ordinary one takes statistics if needed and
 * passes the target to the run shared with deep images. The other prepares the match itself and
 * fills a caller's matrix strip by strip, letting workers do side work in between. Both fit the
 * gamut on the same reduced target, which keeps their results equal.
 */
#include "matching/full_resolution.hpp"

#include <algorithm>

#include "colour/failures.hpp"
#include "matching/deep_run.hpp"
#include "matching/internal/gamut_fit.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/internal/strip_runner.hpp"
#include "matching/internal/whole_image_matcher.hpp"
#include "matching/match_stats.hpp"
#include "matching/preview.hpp"
#include "matching/strength_text.hpp"

namespace lumarix {
namespace {

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

}  // namespace

// Prints the worker count as given, without raising it to 1 as the runs do, so a caller should
// pass the number really used.
std::string full_run_line(int workers, const MatchParams& params) {
    return "🔥 CPU cores: " + std::to_string(workers) +
           " | Grain: " + shortest_decimal(params.grain) +
           " | Struct: " + shortest_decimal(params.structure);
}

// Measures the reference, then the target, each with all the workers, and leaves the matching to
// process_with_stats.
RgbImage process_multicore(const RgbImage& src_rgb, const RgbImage& tgt_rgb,
                           const MatchParams& params, int workers, const std::stop_token& stop,
                           RunReport* report, RunProgress* progress) {
    workers = std::max(1, workers);
    if (src_rgb.empty()) throw InputError("no reference image");
    if (tgt_rgb.empty()) throw InputError("no target image");
    const auto start = std::chrono::steady_clock::now();
    const StatsNeeds needs = stats_needed(params.method);
    const MatchStats src_stats =
        match_stats_of_rgb(src_rgb, params.profile, params.reference_area, needs, workers, stop);
    const MatchStats tgt_stats =
        match_stats_of_rgb(tgt_rgb, params.profile, params.target_area, needs, workers, stop);
    const auto statistics = since(start);
    RgbImage result =
        process_with_stats(src_stats, tgt_stats, tgt_rgb, params, workers, stop, report, progress);
    // Has to follow the matching, which replaces the whole report and would wipe a time stored
    // earlier.
    if (report) report->statistics = statistics;
    return result;
}

namespace {

// The match of both statistics, its gamut fitted when the params ask.
PreparedMatch prepared_for(const MatchStats& reference_stats, const MatchStats& target_stats,
                           const RgbImage& tgt_rgb, const MatchParams& params, int workers) {
    PreparedMatch match = prepare_match(params, reference_stats, target_stats);
    if (params.gamut == GamutHandling::fit) {
        // Fitted on the target at the preview's working size, so that both agree.
        const RgbImage small = at_working_size(tgt_rgb, kInteractivePreviewSize);
        // The statistics area refers to the full-size target, so it is rescaled to the reduced
        // image; unscaled, it would select other pixels than the statistics came from.
        fit_gamut_of(match, rgb_to_lab_planes(small, params.profile, workers),
                     scaled_area(params.target_area, {tgt_rgb.cols(), tgt_rgb.rows()},
                                 {small.cols(), small.rows()}),
                     workers);
    }
    return match;
}

}  // namespace

RgbImage process_with_stats(const MatchStats& reference_stats, const MatchStats& target_stats,
                            const RgbImage& tgt_rgb, const MatchParams& params, int workers,
                            const std::stop_token& stop, RunReport* report, RunProgress* progress) {
    // The deep half of ImageSamples is left empty, so the target is taken as 8-bit. Asking for 8
    // bits gives a CV_8UC3 matrix, which the returned image then adopts.
    if (tgt_rgb.empty()) throw InputError("no target image");
    // The run at either depth, with an 8-bit target and result.
    return RgbImage::adopt(process_samples_with_stats(reference_stats, target_stats,
                                                      ImageSamples{tgt_rgb, {}}, params, 8, workers,
                                                      stop, report, progress));
}

// Takes no stop token and fills no report; side_work is the caller's only way in while the run
// lasts.
void process_with_stats_handing_on(const MatchStats& reference_stats,
                                   const MatchStats& target_stats, const RgbImage& tgt_rgb,
                                   const MatchParams& params, int workers, cv::Mat& result,
                                   const std::function<bool(int, int)>& side_work) {
    workers = std::max(1, workers);
    if (tgt_rgb.empty()) throw InputError("no target image");
    const PreparedMatch match =
        prepared_for(reference_stats, target_stats, tgt_rgb, params, workers);
    const int rows = tgt_rgb.rows();
    // The strip count follows the image height, not the workers, so finished rows arrive in small
    // steps. With 128-row strips, 1000 rows ask for 1000 / 128 = 7 strips; 100 rows would give 0,
    // which is raised to 1.
    const std::vector<StripSpan> plan =
        plan_strips(rows, std::max(1, rows / kHandedOnStripRows), kHandedOnStripRows);
    // Allocated before the workers start, since they write into it and side_work may read it at
    // once. A matrix that already has this size and type keeps its memory, so rows not yet final
    // can hold old values.
    result.create(rows, tgt_rgb.cols(), CV_8UC3);
    match_in_strips_handing_on(tgt_rgb, match, plan, workers, result, side_work);
}

}  // namespace lumarix
