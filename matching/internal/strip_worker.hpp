#pragma once
// One strip of a full-resolution run: the row pipeline over the strip's rows
// of the target, which reads the rows around the strip that its blurs reach.

#include <stop_token>

#include "colour/deep_image.hpp"
#include "colour/rgb_image.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/strip_plan.hpp"

namespace lumarix {

struct StripTask {
    // The whole target: images are immutable values, so every task may hold
    // it and read the rows it needs, its own and those its blurs reach.
    RgbImage target;
    StripSpan strip;
    PreparedMatch match;
    // When not empty, the target at its own depth, read instead of `target`
    // (which is then empty).
    DeepImage deep{};

    int cols() const { return deep.empty() ? target.cols() : deep.cols(); }
};

// The task of rows [first_row, first_row + row_count) of `target`; throws
// std::out_of_range for rows outside it.
StripTask make_strip_task(const RgbImage& target, int first_row, int row_count,
                          const PreparedMatch& match);
// The same over a target of either depth.
StripTask make_strip_task(const ImageSamples& target, int first_row, int row_count,
                          const PreparedMatch& match);

// Returns the strip's processed rows: row_count rows of the target's width.
// Throws RunStopped, between groups of rows, once `stop` is requested.
RgbImage process_chunk_worker(const StripTask& task, const std::stop_token& stop = {});
// The columns `span` of the same rows, written to those columns of `out`,
// which must already be a row_count x width CV_8UC3 or CV_16UC3 matrix (a view
// of a larger image serves); anything else throws std::invalid_argument and leaves it
// untouched. Several workers may share a strip this way: the result is the
// same however its columns are shared out.
void process_chunk_worker_into(const StripTask& task, cv::Mat& out, ColumnSpan span,
                               const std::stop_token& stop = {});

}  // namespace lumarix
