#pragma once
// The baseline the engine is measured against: the same matching steps written
// the natural way for an array library, each step one whole-array operation
// over a strip or image (cv::Mat arithmetic, cv::pow, masks, meanStdDev,
// GaussianBlur), with the full run's strips on parallel workers. It computes
// the same image as the engine up to the last bits (its powers and roots are
// the library's, not the engine's), which the benchmark reports.

#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix::bench {

// Like process_multicore: the whole target's statistics, then one strip per
// worker with its neighbours' rows as context.
RgbImage array_full_run(const RgbImage& reference, const RgbImage& target, Profile profile,
                        double grain, double structure, int workers);

// Like quick_preview_process: both images brought to the working size, then the
// matching sequence over the whole working-size target.
RgbImage array_preview(const RgbImage& reference, const RgbImage& target, Profile profile,
                       double grain, double structure, int preview_size);

}  // namespace lumarix::bench
