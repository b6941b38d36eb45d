/*
 * Checks a rectangle of the target against the source and the output, then sends it down one of
 * two routes. Without structure, each row stands alone and is read, transferred and finished in
 * one reused buffer. With structure, the region goes on whole, together with the tile width.
 */
#include "matching/internal/match_rows.hpp"

#include <stdexcept>
#include <vector>

#include "matching/internal/structure_strip.hpp"
#include "matching/internal/wrapped_edges.hpp"
#include "matching/run_stop.hpp"

namespace lumarix {
namespace {

// Rows between two looks at the stop request.
constexpr int kStopCheckRows = 8;

void match_rows_without_structure(const RowSource& source, RowRegion region,
                                  const PreparedMatch& match, cv::Mat& out,
                                  const std::stop_token& stop) {
    const int x0 = region.span.begin, n = region.span.end - region.span.begin;
    std::vector<float> buf(3 * static_cast<std::size_t>(n));
    float* L = buf.data();
    float* a = L + n;
    float* b = a + n;
    for (int y = 0; y < region.count; ++y) {
        // Row 0 is checked too, so a stop requested beforehand throws before any pixel is written.
        if (y % kStopCheckRows == 0) throw_if_stopped(stop);
        source.lab(region.top + y, x0, n, L, a, b);
        match.transfer(L, a, b, n);
        // Rows of `out` count from the region's top but columns from the image's left edge, in
        // bytes: x0 = 512 in CV_16UC3 starts 512 x 6 = 3072 bytes in.
        match.finish_into(L, a, b, n, out.depth(), out.ptr(y) + x0 * out.elemSize());
    }
}

}  // namespace

void match_rows(const RowSource& source, RowRegion region, const PreparedMatch& match, cv::Mat& out,
                const std::stop_token& stop, int tile_columns) {
    const ColumnSpan span = region.span;
    if (region.top < 0 || region.count < 1 || region.top + region.count > source.rows() ||
        span.begin < 0 || span.end <= span.begin || span.end > source.cols()) {
        throw std::invalid_argument("rows or columns outside the image");
    }
    // `out` is usually a view of the assembled result: reallocating it would
    // leave the result unwritten, so a wrong size or type is refused.
    if (out.rows != region.count || out.cols != source.cols() ||
        (out.type() != CV_8UC3 && out.type() != CV_16UC3)) {
        throw std::invalid_argument(
            "the output of a region must be its rows x the width, CV_8UC3 or CV_16UC3");
    }
    if (!match.structure) {
        match_rows_without_structure(source, region, match, out, stop);
    } else if (match.edges == EdgeMode::wrapped && !source.endless()) {
        // An endless source skips the wrapper; the temporary wrapper lives until the call returns.
        match_rows_with_structure(WrappedEdges(source), region, match, out, stop, tile_columns);
    } else {
        match_rows_with_structure(source, region, match, out, stop, tile_columns);
    }
}

}  // namespace lumarix
