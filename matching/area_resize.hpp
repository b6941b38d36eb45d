#pragma once
// Reduction by area averaging, the same bits as OpenCV's resize with INTER_AREA
// for a reduction along both axes by a factor that is not a whole number, but
// spread over many workers: OpenCV cuts such a reduction into a few stripes
// only (one per 65536 output pixels), which leaves a 48-megapixel image fitted
// into a window's panel on four or five cores.
//
// Every output pixel is the weighted sum of the source pixels its cell covers:
// the weights are those of OpenCV's cell tables (bounds in double, weights
// rounded to float), each source row is summed across in float with its weights
// in cell order, and the rows are summed down in float, each times its own
// weight, in row order; the sum is rounded to the nearest, ties to even, and
// saturated. The order of every float operation is OpenCV's, so is the result.

#include <opencv2/core/mat.hpp>

namespace lumarix {

// Whether area_resize handles `from` -> `to` itself (both sides reduced, not both
// by whole numbers); otherwise it hands the work to OpenCV as it is.
bool area_resize_is_own(cv::Size from, cv::Size to);

// `src` (CV_8UC3) reduced to `to` on `workers` threads.
cv::Mat area_resize(const cv::Mat& src, cv::Size to, int workers);

}  // namespace lumarix
