#pragma once
// One strip of a full-resolution run: the matching sequence over the strip's
// rows, fused row by row so that no whole-strip Lab image is ever held.

#include <stop_token>
#include <string>

#include "colour/rgb_image.hpp"
#include "matching/gaussian_blur.hpp"
#include "matching/lab_stats.hpp"
#include "matching/strip_plan.hpp"

namespace lumarix {

// Context rows a strip needs on each side: the coarse blur's reach.
inline constexpr int kStripContextRows = kCoarseBlur.ksize / 2;

struct StripTask {
    // The strip's rows with kStripContextRows rows of the target above and below,
    // or as many as the target has there; the context rows feed the blurs and are
    // not returned. Fewer context rows than that mean the target ends there. With
    // wrapped edges there are always kStripContextRows each side, taken round the
    // target's ends (row -1 is the last row).
    RgbImage rows;
    int context_above = 0;
    int row_count = 0;
    LabStats source;  // the reference's
    LabStats target;  // the whole target's
    std::string cs = "sRGB";
    double grain_strength = 0.0;
    double structure_strength = 0.0;
    EdgeMode edges = EdgeMode::mirrored;
};

// Builds the task of rows [first_row, first_row + row_count) of `target`.
StripTask make_strip_task(const RgbImage& target, int first_row, int row_count,
                          const LabStats& source, const LabStats& target_stats, std::string cs,
                          double grain_strength, double structure_strength,
                          EdgeMode edges = EdgeMode::mirrored);

// Returns the strip's processed rows: row_count rows of the target's width.
// Throws RunStopped, between groups of rows, once `stop` is requested.
RgbImage process_chunk_worker(const StripTask& task, const std::stop_token& stop = {});
// The same into `out`, which must already be a row_count x width CV_8UC3
// matrix (a view of a larger image serves); any other throws
// std::invalid_argument and leaves it untouched.
void process_chunk_worker_into(const StripTask& task, cv::Mat& out,
                               const std::stop_token& stop = {});
// The same for the columns `span` alone, written to those columns of `out`, so
// that several workers can share a strip; the result is the same however its
// columns are shared out.
void process_chunk_worker_columns(const StripTask& task, cv::Mat& out, ColumnSpan span,
                                  const std::stop_token& stop = {});

}  // namespace lumarix
