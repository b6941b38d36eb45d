#pragma once
// Leaving an image's transparent pixels out of its statistics.
//
// A pixel whose alpha is 0 shows nothing, whatever colour it holds, so it takes no part in the
// statistics of either image; its colour is still matched, and its alpha kept, like any other.

#include <opencv2/core/mat.hpp>

#include "matching/match_params.hpp"

namespace lumarix {

// `area` less the pixels whose value in `alpha` (CV_8UC1 or CV_16UC1, of the image's size) is 0:
// the region is kept, and the mask becomes the pixels that are both in the given mask (all,
// without one) and not transparent. With a null `alpha`, or one without a 0, `area` itself is
// given back, so that an opaque image's statistics are those of today to the bit. Throws
// InputError when every pixel is transparent, or when the mask and the alpha differ in size.
StatsArea without_transparent(const StatsArea& area, const cv::Mat* alpha);

}  // namespace lumarix
