#pragma once
// The full-resolution run over a target at the depth it was read (8 bits a
// sample, or 16-bit or float samples), with a result of 8 or 16 bits a sample.
//
// It is the run of full_resolution.hpp through the same row pipeline: a deep
// target's samples are converted to Lab one by one (colour/deep_lab_rows.hpp),
// matched in float as any other, and the result is quantised once from the
// float values, to 8 bits as the 8-bit run does or to 16 bits. An 8-bit target
// with an 8-bit result gives process_multicore's bits.

#include <stop_token>

#include <opencv2/core/mat.hpp>

#include "colour/deep_image.hpp"
#include "matching/full_resolution.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"
#include "matching/run_progress.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

// The matched target as R,G,B of `bits` (8: CV_8UC3, 16: CV_16UC3) at its own
// size; throws std::invalid_argument for other bits, and as process_with_stats
// does. Gamut fitting is fitted on the target at the preview's working size, a
// deep target rounded to 8 bits there, as the preview sees it.
cv::Mat process_samples_with_stats(const MatchStats& reference_stats,
                                   const MatchStats& target_stats, const ImageSamples& target,
                                   const MatchParams& params, int bits,
                                   int workers = logical_processor_count(),
                                   const std::stop_token& stop = {}, RunReport* report = nullptr,
                                   RunProgress* progress = nullptr);

// The same from both images' statistics, each taken at its own depth.
cv::Mat process_samples(const ImageSamples& reference, const ImageSamples& target,
                        const MatchParams& params, int bits,
                        int workers = logical_processor_count(), const std::stop_token& stop = {},
                        RunReport* report = nullptr, RunProgress* progress = nullptr);

}  // namespace lumarix
