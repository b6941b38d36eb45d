#pragma once
// The row pipeline: the whole matching sequence for any rectangle of the
// target, row by row, so that no whole Lab image need be held. Full-run strips,
// the columns they share out, and the preview's bands are only ways of cutting
// the target into regions for this one function; every cut gives the same bits.

#include <stop_token>

#include <opencv2/core/mat.hpp>

#include "matching/internal/prepared_match.hpp"
#include "matching/internal/row_source.hpp"
#include "matching/strip_plan.hpp"

namespace lumarix {

// Rows [top, top + count) and columns `span` of the target.
struct RowRegion {
    int top;
    int count;
    ColumnSpan span;
};

// Columns per tile of the structure pass, at most; a span is cut into tiles of
// nearly equal width so that the rows a tile keeps stay in the second-level cache.
inline constexpr int kTileColumns = 1024;

// Writes the matched pixels of `region` to the same columns of `out`, which
// holds region.count rows of the source's full width (CV_8UC3, or CV_16UC3 for
// 16-bit samples from the same float values; a view of a larger image serves). The structure blurs
// read the rows and columns around the region that they reach: within the source, mirrored at its
// edges, or round them when the match wraps its edges. Looks at `stop` between groups of rows and
// throws RunStopped once it is requested. A region outside the source or an `out` of another size
// throws std::invalid_argument and writes nothing.
void match_rows(const RowSource& source, RowRegion region, const PreparedMatch& match, cv::Mat& out,
                const std::stop_token& stop = {}, int tile_columns = kTileColumns);

}  // namespace lumarix
