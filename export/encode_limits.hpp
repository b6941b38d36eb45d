#pragma once
// The largest image each encoder writes.
//
// PNG: 1,000,000 pixels on a side, the most that libpng reads (and writes) unless told otherwise,
// so that the files our own encoder writes open in libpng's readers. JPEG: libjpeg writes at
// most 65,500. TGA: the header's 16-bit fields
// hold at most 65,535, and a larger side would be written cut short without a word. BMP: OpenCV
// writes a file of less than 2 GiB, its size field being signed 32-bit. TIFF: none that an image
// can reach.

#include <cstdint>

#include "export/formats.hpp"

namespace lumarix {

// The longest side the encoder of `type` writes.
std::int64_t max_encoded_side(FileType type);

// Throws EncodeError, naming the format's limit, when an image of `width` x `height` at `bits`
// per sample cannot be written as `type`.
void check_encodable_size(FileType type, int bits, std::int64_t width, std::int64_t height);

}  // namespace lumarix
