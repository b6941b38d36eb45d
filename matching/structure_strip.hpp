#pragma once
// The matching sequence with the structure step over the rows of one strip,
// streamed row by row through small rings, one span of columns (a tile) at a
// time so that the rings of a tile stay in the second-level cache.

#include <stop_token>

#include <opencv2/core/mat.hpp>

#include "colour/profiles.hpp"
#include "matching/edge_mode.hpp"
#include "matching/row_source.hpp"
#include "matching/strip_plan.hpp"

namespace lumarix {

// Columns per tile, at most; a span is cut into tiles of nearly equal width.
inline constexpr int kTileColumns = 1024;

// Writes columns `span` of rows [top, top + count) of `rows` to the same
// columns of `out` (count rows of the full width, CV_8UC3). The other rows of
// `rows` are context: they feed the blurs, and where there are fewer than the
// coarse blur's reach the image ends there. Looks at `stop` between groups of
// rows. Along the rows the blurs see past the image's edges as `edges` says;
// with wrapped edges `rows` must hold the context rows round the ends.
void match_strip_with_structure(const RowSource& rows, int top, int count, ColumnSpan span,
                                double structure_strength, Profile profile, cv::Mat& out,
                                const std::stop_token& stop, int tile_columns = kTileColumns,
                                EdgeMode edges = EdgeMode::mirrored);

}  // namespace lumarix
