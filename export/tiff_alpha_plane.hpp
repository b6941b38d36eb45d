#pragma once
// The alpha sample of a TIFF file's pixels, read through libtiff.

#include <cstdint>
#include <span>

#include <opencv2/core/mat.hpp>

namespace lumarix {

// The last sample of each pixel of the first directory, as stored (CV_8UC1 or CV_16UC1), for a
// file of 8 or 16 bits a sample whose samples lie together in strips; empty for any other
// layout, and when libtiff cannot read the rows.
cv::Mat read_tiff_alpha_sample(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
