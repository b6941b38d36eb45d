#pragma once
// The orientation that a JPEG's EXIF segment gives, read and applied the way OpenCV's imdecode
// does, so that our JPEG reader turns images exactly as OpenCV's did.

#include <cstddef>
#include <cstdint>
#include <span>

#include <opencv2/core/mat.hpp>

namespace lumarix {

// The orientation (1 to 8 turn or flip the image; any other value leaves it as stored) held in
// `tiff`, the TIFF structure of an EXIF segment that follows its "Exif\0\0" name. Read as OpenCV
// reads it: the entries of the first directory in order until one cannot be read, the first
// orientation entry among them counting; 0 when there is none.
int exif_orientation(std::span<const std::uint8_t> tiff);

// Turns or flips `pixels` in place for `orientation`, as OpenCV does.
void apply_exif_orientation(cv::Mat& pixels, int orientation);

}  // namespace lumarix
