#pragma once
// Decoding image files to RgbImage.
//
// Files are read by content, not by name: whatever OpenCV reads in its default colour mode
// (EXIF orientation applied, alpha dropped, grey repeated, deeper samples reduced to 8 bits),
// and TGA, which OpenCV does not read. Failures throw ImageDecodeError with the reason.

#include <cstdint>
#include <filesystem>
#include <span>

#include "colour/rgb_image.hpp"
#include "export/decode_error.hpp"
#include "export/decode_limits.hpp"

namespace lumarix {

// Decodes the file at `path` (any characters in its name).
RgbImage decode_image_file(const std::filesystem::path& path, const DecodeLimits& limits = {});

// Decodes an image file held in memory.
RgbImage decode_image_bytes(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace lumarix
