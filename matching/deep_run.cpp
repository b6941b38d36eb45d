/*
 * Matches a target at its own depth and returns an 8 or 16-bit matrix. One entry point measures
 * both images and then calls the other, which prepares a match from ready statistics, corrects it
 * for the gamut when asked, and runs it over strips of target rows. The prepared match is changed
 * only before the strips start; they all read the same one.
 */
#include "matching/deep_run.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "colour/failures.hpp"
#include "matching/internal/gamut_fit.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/internal/strip_runner.hpp"
#include "matching/internal/whole_image_matcher.hpp"
#include "matching/preview.hpp"

namespace lumarix {
namespace {

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// The target at the preview's working size, in 8 bits.
RgbImage working_size_8bit(const ImageSamples& target) {
    // A deep target is rounded to 8 bits before it is reduced, not after; swapping the two steps
    // would change the samples the gamut is fitted on.
    if (!target.is_deep()) return at_working_size(target.rgb, kInteractivePreviewSize);
    return at_working_size(rounded_to_8bit(target.deep), kInteractivePreviewSize);
}

}  // namespace

cv::Mat process_samples_with_stats(const MatchStats& reference_stats,
                                   const MatchStats& target_stats, const ImageSamples& target,
                                   const MatchParams& params, int bits, int workers,
                                   const std::stop_token& stop, RunReport* report,
                                   RunProgress* progress) {
    workers = std::max(1, workers);
    // Bad arguments are refused before any work starts, so `report` is untouched when these throw.
    if (bits != 8 && bits != 16) throw std::invalid_argument("a result is of 8 or 16 bits");
    if (target.empty()) throw InputError("no target image");
    const auto start = std::chrono::steady_clock::now();
    PreparedMatch match =
        prepare_match(params, reference_stats, target_stats, nullptr,
                      bits == 16 ? ResultDepth::rounded : ResultDepth::truncated_8bit);
    if (params.gamut == GamutHandling::fit) {
        // Fitted on the target at the preview's working size, so that both agree.
        const RgbImage small = working_size_8bit(target);
        // The fit changes `match` in place, so it has to finish before the strips read it. The
        // area is given in full-size terms and must be rescaled to the small image.
        fit_gamut_of(match, rgb_to_lab_planes(small, params.profile, workers),
                     scaled_area(params.target_area, {target.cols(), target.rows()},
                                 {small.cols(), small.rows()}),
                     workers);
    }
    StripSharing sharing;
    cv::Mat result =
        match_samples_in_strips(target, match, plan_strips(target.rows(), workers),
                                bits == 16 ? CV_16UC3 : CV_8UC3, stop, workers, &sharing, progress);
    // The whole report is replaced, with the statistics time at zero. The matching time runs from
    // `start`, so it includes preparation and the gamut fit.
    if (report) {
        *report = {workers, sharing.strips, sharing.column_shares, {}, since(start)};
    }
    return result;
}

cv::Mat process_samples(const ImageSamples& reference, const ImageSamples& target,
                        const MatchParams& params, int bits, int workers,
                        const std::stop_token& stop, RunReport* report, RunProgress* progress) {
    workers = std::max(1, workers);
    if (reference.empty()) throw InputError("no reference image");
    if (target.empty()) throw InputError("no target image");
    const auto start = std::chrono::steady_clock::now();
    const StatsNeeds needs = stats_needed(params.method);
    // The two images are measured one after the other, each with all the workers.
    const MatchStats reference_stats = match_stats_of_samples(
        reference, params.profile, params.reference_area, needs, workers, stop);
    const MatchStats target_stats =
        match_stats_of_samples(target, params.profile, params.target_area, needs, workers, stop);
    const auto statistics = since(start);
    cv::Mat result = process_samples_with_stats(reference_stats, target_stats, target, params, bits,
                                                workers, stop, report, progress);
    // Set only now because the inner call overwrites the report: with 300 ms of statistics and 900
    // ms of matching it leaves 0 and 900, and this line makes that 300 and 900.
    if (report) report->statistics = statistics;
    return result;
}

}  // namespace lumarix
