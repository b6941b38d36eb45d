#pragma once
// How large an image the decoder accepts.

#include <cstdint>
#include <optional>

#include "export/formats.hpp"

namespace lumarix {

// The largest image decoded, in pixels: 16384 x 16384.
inline constexpr std::int64_t kMaxImagePixels = 268'435'456;

// The most scans a JPEG may have. Encoders write at most a few dozen; each scan costs a pass over
// the whole image, so a small file of thousands of scans would keep the decoder busy for minutes.
inline constexpr int kMaxJpegScans = 100;

// The longest side that the decoder of each kind reads, whatever the pixel cap: libpng stops at
// 1,000,000 rows or columns unless told otherwise, which OpenCV's reader does not do; libjpeg
// at 65,500; OpenCV refuses a side over 2^20 for the other kinds it reads; a TGA header holds
// 16 bits.
std::int64_t max_decoded_side(FileType kind);

struct DecodeLimits {
    std::int64_t max_pixels = kMaxImagePixels;
    // Memory that decoding may use, in bytes; unset means what the machine has free now.
    std::optional<std::uint64_t> free_memory;
};

// Memory the machine has free now (the kernel's estimate of what can be had without swapping,
// within this process's control-group limit when it has one), or nullopt when unknown.
std::optional<std::uint64_t> free_memory_now();

}  // namespace lumarix
