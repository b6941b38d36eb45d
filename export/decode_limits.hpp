#pragma once
// How large an image the decoder accepts.

#include <cstdint>
#include <optional>

namespace lumarix {

// The largest image decoded, in pixels: 16384 x 16384.
inline constexpr std::int64_t kMaxImagePixels = 268'435'456;

// The most scans a JPEG may have. Encoders write at most a few dozen; each scan costs a pass over
// the whole image, so a small file of thousands of scans would keep the decoder busy for minutes.
inline constexpr int kMaxJpegScans = 100;

struct DecodeLimits {
    std::int64_t max_pixels = kMaxImagePixels;
    // Memory that decoding may use, in bytes; unset means what the machine has free now.
    std::optional<std::uint64_t> free_memory;
};

// Memory the machine has free now (the kernel's estimate of what can be had without swapping,
// within this process's control-group limit when it has one), or nullopt when unknown.
std::optional<std::uint64_t> free_memory_now();

}  // namespace lumarix
