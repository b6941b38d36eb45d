#pragma once
// Showing an image with alpha the way image editors do: over a checkerboard where it is
// transparent, so that what will show through is seen rather than the colours it hides.

#include <opencv2/core/mat.hpp>

#include "colour/rgb_image.hpp"

namespace lumarix {

// The side of a checkerboard square, in the image's pixels.
inline constexpr int kCheckerSquare = 8;

// `image` laid over a checkerboard of light and dark grey by `alpha` (CV_8UC1 or CV_16UC1, of
// any size: it is brought to the image's by pixel area, as a preview is). Where alpha is full the
// image's own colour shows, where it is 0 the board's. An empty `alpha` gives `image` itself.
RgbImage over_checkerboard(const RgbImage& image, const cv::Mat& alpha);

}  // namespace lumarix
