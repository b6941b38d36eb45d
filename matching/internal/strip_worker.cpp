/*
 * Describes one strip as a StripTask and runs it through match_rows, with the row source chosen by
 * whether the task holds deep samples. make_strip_task checks the rows, process_chunk_worker_into
 * writes to the caller's matrix, and process_chunk_worker allocates an 8-bit one of its own.
 */
#include "matching/internal/strip_worker.hpp"

#include <algorithm>
#include <stdexcept>

#include "matching/internal/match_rows.hpp"
#include "matching/internal/row_source.hpp"

namespace lumarix {

StripTask make_strip_task(const RgbImage& target, int first_row, int row_count,
                          const PreparedMatch& match) {
    // In a target of 100 rows, first_row 90 takes a row_count up to 10; 11 throws, and so does an
    // empty strip.
    if (first_row < 0 || row_count < 1 || first_row + row_count > target.rows()) {
        throw std::out_of_range("strip outside the target");
    }
    return {target, {first_row, row_count}, match};
}

StripTask make_strip_task(const ImageSamples& target, int first_row, int row_count,
                          const PreparedMatch& match) {
    if (!target.is_deep()) return make_strip_task(target.rgb, first_row, row_count, match);
    if (first_row < 0 || row_count < 1 || first_row + row_count > target.rows()) {
        throw std::out_of_range("strip outside the target");
    }
    // The non-empty deep image is what later selects DeepRows, so the 8-bit image can stay empty.
    return {RgbImage(), {first_row, row_count}, match, target.deep};
}

void process_chunk_worker_into(const StripTask& task, cv::Mat& out, ColumnSpan span,
                               const std::stop_token& stop) {
    // The region counts rows in the whole target, whereas row 0 of `out` is the strip's first row.
    const RowRegion region{task.strip.first_row, task.strip.row_count, span};
    if (!task.deep.empty()) {
        match_rows(DeepRows(task.deep, task.match.profile), region, task.match, out, stop);
        return;
    }
    match_rows(RgbRows(task.target, task.match.profile), region, task.match, out, stop);
}

RgbImage process_chunk_worker(const StripTask& task, const std::stop_token& stop) {
    cv::Mat out(std::max(task.strip.row_count, 0), task.cols(), CV_8UC3);
    process_chunk_worker_into(task, out, {0, task.cols()}, stop);
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
