#pragma once
// Our JPEG reader, on libjpeg. A file must be whole and undamaged: a file cut short, or data
// that libjpeg finds corrupt (even where it could guess its way on), is refused with the reason.
// The samples of a whole file are those that OpenCV's imdecode gives in its colour mode, bit for
// bit: the same libjpeg with the same settings, its EXIF orientation applied, grey repeated,
// CMYK and YCCK turned to RGB as OpenCV turns them.

#include <cstdint>
#include <span>

#include "colour/rgb_image.hpp"

namespace lumarix {

// Decodes a JPEG file held in memory to R,G,B; throws ImageDecodeError when the file is damaged,
// of a kind not read, or of more than `max_pixels` pixels.
RgbImage decode_jpeg(std::span<const std::uint8_t> bytes, std::int64_t max_pixels);

}  // namespace lumarix
