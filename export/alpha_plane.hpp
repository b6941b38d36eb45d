#pragma once
// The alpha plane of an image file, read beside its colours (export/image_decoding.hpp gives the
// colours alone, as before).
//
// Alpha is taken from PNG files of colour type 4 or 6 or with a tRNS chunk, TIFF files with an
// extra sample, TGA files with alpha bits and BMP files of 32 bits with an alpha mask. The plane
// holds the values as stored: CV_8UC1, or CV_16UC1 from a 16-bit PNG or TIFF. It is turned as
// the colours are (a PNG's EXIF orientation, a TGA's right-to-left columns).

#include <cstdint>
#include <memory>
#include <span>

#include <opencv2/core/mat.hpp>

#include "export/decode_limits.hpp"

namespace lumarix {

// Shared and never changed once made; null for an image without alpha.
using AlphaPlane = std::shared_ptr<const cv::Mat>;

// The alpha plane of the image file `bytes`, whose colours decode to `colour_size`; null when the
// file has none. The file is read again for it, which must fit in the memory that `limits` allows
// besides the colours already held. Throws ImageDecodeError when the file declares alpha that
// cannot be read, that is not of the colours' size, or for which memory is short.
AlphaPlane decode_alpha_plane(std::span<const std::uint8_t> bytes, cv::Size colour_size,
                              const DecodeLimits& limits = {});

// Whether the PNG file `bytes` declares alpha (grey or colour with alpha, or a tRNS chunk), which
// decode_alpha_plane would read.
bool png_declares_alpha(std::span<const std::uint8_t> bytes);

// `alpha` (CV_8UC1 or CV_16UC1) at `bits` (8 or 16) a sample: 8 to 16 bits as v * 257, 16 to 8
// as v / 257 rounded to nearest, the same depth as it is. Alpha is never matched, so these are
// exact wherever the depth can hold the value.
cv::Mat alpha_at_depth(const cv::Mat& alpha, int bits);

}  // namespace lumarix
