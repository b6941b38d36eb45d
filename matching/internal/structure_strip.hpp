#pragma once
// The row pipeline's path with the structure step: the region's rows streamed
// through small rings of rows, one tile of columns at a time. Used by
// match_rows, which has checked the region and the output.

#include <stop_token>

#include <opencv2/core/mat.hpp>

#include "matching/internal/match_rows.hpp"

namespace lumarix {

// The rows the blurs reach beyond the region are read from `source`: as far
// as the coarse blur reaches, or to the source's edge, where the blurs mirror;
// an endless source gives them all.
void match_rows_with_structure(const RowSource& source, RowRegion region,
                               const PreparedMatch& match, cv::Mat& out,
                               const std::stop_token& stop, int tile_columns);

}  // namespace lumarix
