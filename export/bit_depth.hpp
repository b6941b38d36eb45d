#pragma once
// Conversion between 8-bit and 16-bit samples for 16-bit output.

#include <opencv2/core/mat.hpp>

#include "colour/rgb_image.hpp"

namespace lumarix {

// A CV_16UC3 copy of `image` (same R,G,B order) where each value v becomes v * 257, so that
// 0 stays 0 and 255 becomes 65535.
cv::Mat to_16bit(const RgbImage& image);

// Back to 8 bits: each 16-bit value divided by 256, the remainder dropped. For an image made by
// to_16bit this gives back exactly the values it came from. `rgb16` must be CV_16UC3.
RgbImage from_16bit(const cv::Mat& rgb16);

}  // namespace lumarix
