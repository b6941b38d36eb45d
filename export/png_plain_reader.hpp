#pragma once
// The PNG files that our own reader (export/png_decoder.hpp) leaves, read through libpng with
// the transformations of OpenCV's reading in its default colour mode: interlaced files, and
// files with something wrong, which libpng either reads past (a damaged ancillary chunk, extra
// data) or refuses. libpng's warnings and errors come here, never to the console.

#include <cstdint>
#include <span>

#include "colour/rgb_image.hpp"

namespace lumarix {

// Throws ImageDecodeError with libpng's reason when it refuses the file.
RgbImage read_png_with_libpng(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
