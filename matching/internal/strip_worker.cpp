/*
 * Packs one strip of the target with its match into a task, and runs such a task through
 * match_rows with the whole target as source. The form that returns an image is the shared-column
 * form with a span of the full width.
 */
#include "matching/internal/strip_worker.hpp"

#include <algorithm>
#include <stdexcept>

#include "matching/internal/match_rows.hpp"
#include "matching/internal/row_source.hpp"

namespace lumarix {

StripTask make_strip_task(const RgbImage& target, int first_row, int row_count,
                          const PreparedMatch& match) {
    if (first_row < 0 || row_count < 1 || first_row + row_count > target.rows()) {
        throw std::out_of_range("strip outside the target");
    }
    return {target, {first_row, row_count}, match};
}

void process_chunk_worker_into(const StripTask& task, cv::Mat& out, ColumnSpan span,
                               const std::stop_token& stop) {
    const RgbRows rows(task.target, task.match.profile);
    match_rows(rows, {task.strip.first_row, task.strip.row_count, span}, task.match, out, stop);
}

RgbImage process_chunk_worker(const StripTask& task, const std::stop_token& stop) {
    // A negative row count gives an empty matrix here, and match_rows then refuses the task with
    // std::invalid_argument.
    cv::Mat out(std::max(task.strip.row_count, 0), task.target.cols(), CV_8UC3);
    process_chunk_worker_into(task, out, {0, task.target.cols()}, stop);
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
