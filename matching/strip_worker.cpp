/*
 * Cuts a strip with its context rows out of a target and turns it into finished RGB rows. A task
 * is built first and only read afterwards; the whole-strip entry points all end in the column
 * version, which checks the task, the output and the span before it writes a pixel. The structure
 * strength then decides between a plain row loop and the tiled structure pass, both using the same
 * row matcher.
 */
#include "matching/strip_worker.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/pixel_ops.hpp"
#include "matching/row_matcher.hpp"
#include "matching/run_stop.hpp"
#include "matching/structure_strip.hpp"

namespace lumarix {
namespace {

// Rows between two looks at the stop request.
constexpr int kStopCheckRows = 8;

void match_rows_without_structure(const StripTask& task, const RowMatcher& match, cv::Mat& out,
                                  ColumnSpan span, const std::stop_token& stop) {
    const int n = span.end - span.begin;
    // One row of the span as three planes, L, a and b, reused for every row.
    std::vector<float> buf(3 * static_cast<std::size_t>(n));
    float* L = buf.data();
    float* a = L + n;
    float* b = a + n;
    for (int y = 0; y < task.row_count; ++y) {
        // Row 0 is included, so a run already stopped ends before its first row is written.
        if (y % kStopCheckRows == 0) throw_if_stopped(stop);
        // Output row y is row context_above + y of the task's image. Pixels are three interleaved
        // bytes, hence 3 * span.begin.
        match(task.rows.row(task.context_above + y) + 3 * span.begin, n, L, a, b);
        lab_row_to_rgb(L, a, b, n, match.profile, out.ptr<std::uint8_t>(y) + 3 * span.begin);
    }
}

// Rows first .. first + count - 1 of `target` taken round its ends: shared when
// they lie inside it, copied when they wrap.
RgbImage wrapped_rows(const RgbImage& target, int first, int count) {
    const int h = target.rows();
    if (first >= 0 && first + count <= h) return target.row_range(first, first + count);
    cv::Mat rows(count, target.cols(), CV_8UC3);
    for (int r = 0; r < count; ++r) {
        // With h = 100 and first = -3, the first three rows copied are 97, 98 and 99, then row 0
        // follows.
        target.mat().row(edge_index(first + r, h, EdgeMode::wrapped)).copyTo(rows.row(r));
    }
    return RgbImage::adopt(std::move(rows));
}

}  // namespace

StripTask make_strip_task(const RgbImage& target, int first_row, int row_count,
                          const LabStats& source, const LabStats& target_stats, std::string cs,
                          double grain_strength, double structure_strength, EdgeMode edges) {
    // Checked before any context is added, so the row arithmetic below starts from a strip inside
    // the target.
    if (first_row < 0 || row_count < 1 || first_row + row_count > target.rows()) {
        throw std::out_of_range("strip outside the target");
    }
    StripTask task;
    if (edges == EdgeMode::wrapped) {
        task.rows =
            wrapped_rows(target, first_row - kStripContextRows, row_count + 2 * kStripContextRows);
        task.context_above = kStripContextRows;
    } else {
        // Context is clipped at the target's ends: a strip starting at row 0 gets none above, and
        // context_above records how many rows to skip.
        const int above = std::min(kStripContextRows, first_row);
        const int below = std::min(kStripContextRows, target.rows() - (first_row + row_count));
        task.rows = target.row_range(first_row - above, first_row + row_count + below);
        task.context_above = above;
    }
    task.row_count = row_count;
    task.source = source;
    task.target = target_stats;
    task.cs = std::move(cs);
    task.grain_strength = grain_strength;
    task.structure_strength = structure_strength;
    task.edges = edges;
    return task;
}

void process_chunk_worker_into(const StripTask& task, cv::Mat& out, const std::stop_token& stop) {
    process_chunk_worker_columns(task, out, {0, task.rows.cols()}, stop);
}

void process_chunk_worker_columns(const StripTask& task, cv::Mat& out, ColumnSpan span,
                                  const std::stop_token& stop) {
    if (task.row_count < 1 || task.context_above < 0 ||
        task.context_above + task.row_count > task.rows.rows()) {
        throw std::invalid_argument("strip task rows do not match its image");
    }
    // `out` is usually a view of the assembled result: reallocating it would
    // leave the result unwritten, so a wrong size or type is refused.
    if (out.rows != task.row_count || out.cols != task.rows.cols() || out.type() != CV_8UC3) {
        throw std::invalid_argument("the output of a strip must be its rows x the width, CV_8UC3");
    }
    // An empty span is refused as well, so n is at least 1 in the row loop.
    if (span.begin < 0 || span.end <= span.begin || span.end > task.rows.cols()) {
        throw std::invalid_argument("columns outside the strip");
    }
    const Profile profile = profile_from_key(task.cs);
    const RowMatcher match{profile, RowTransfer(task.source, task.target, task.grain_strength)};
    // A strength equal to the gate, or NaN, takes the plain path, which leaves the context rows
    // unread.
    if (task.structure_strength > kEnhancementGate) {
        const RgbRowSource rows(task.rows, match);
        match_strip_with_structure(rows, task.context_above, task.row_count, span,
                                   task.structure_strength, profile, out, stop, kTileColumns,
                                   task.edges);
    } else {
        match_rows_without_structure(task, match, out, span, stop);
    }
}

RgbImage process_chunk_worker(const StripTask& task, const std::stop_token& stop) {
    // A negative row_count becomes an empty matrix here, so that the task check reports it as
    // std::invalid_argument.
    cv::Mat out(std::max(task.row_count, 0), task.rows.cols(), CV_8UC3);
    process_chunk_worker_into(task, out, stop);
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
