#pragma once
// TGA through stb_image and stb_image_write.

#include <cstdint>
#include <span>
#include <vector>

#include "colour/rgb_image.hpp"

namespace lumarix {

// Plain TGA bytes of `image` (the encoder's own layout, run-length coded).
std::vector<std::uint8_t> encode_tga(const RgbImage& image);

// Decodes TGA bytes that check_tga has found complete; throws ImageDecodeError otherwise.
// Grey is repeated into three channels and alpha dropped.
RgbImage decode_tga(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
