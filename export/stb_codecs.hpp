#pragma once
// TGA through stb_image and stb_image_write; the alpha of TGA and BMP files through stb_image.

#include <cstdint>
#include <span>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "colour/rgb_image.hpp"

namespace lumarix {

// Plain TGA bytes of `image` (the encoder's own layout, run-length coded).
std::vector<std::uint8_t> encode_tga(const RgbImage& image);

// R,G,B,A TGA bytes of the CV_8UC4 `rgba` (the encoder's own layout, run-length coded).
std::vector<std::uint8_t> encode_tga_rgba(const cv::Mat& rgba);

// Whether stb_image reads the TGA or BMP file `bytes` with an alpha channel (from its header).
bool stb_holds_alpha(std::span<const std::uint8_t> bytes);

// The alpha of a TGA file (check_tga first) or a BMP file as CV_8UC1, in the orientation of the
// colours' decoding; empty when the file holds no alpha. Throws ImageDecodeError when it cannot
// be read.
cv::Mat decode_stb_alpha(std::span<const std::uint8_t> bytes);

// Decodes TGA bytes that check_tga has found complete; throws ImageDecodeError otherwise.
// Grey is repeated into three channels and alpha dropped.
RgbImage decode_tga(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
