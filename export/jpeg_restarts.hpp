#pragma once
// The restart intervals of a JPEG of one scan, found in its bytes, and a stand-alone JPEG made of
// a run of them: a band of the image that a decoder of its own reads without passing over the
// coded data above it. Each interval starts its coding afresh (the DC predictions are reset),
// so its coefficients are the same wherever its decoding begins.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumarix {

struct RestartLayout {
    std::size_t sof_height_at = 0;  // the frame header's height field
    std::size_t data_begin = 0;     // the first byte of the scan's coded data
    // Where each interval's coded data begins; the restart marker that ends interval i (all but
    // the last) is its final byte pair before begins[i + 1].
    std::vector<std::size_t> begins;
    std::vector<std::size_t>
        marker_ends;  // one past the marker's number byte, for each but the last
};

// The layout of a JPEG whose scan, the first and only one, has restart markers; nullopt when it
// has none or its structure is not the plain one expected (the caller then decodes it whole).
std::optional<RestartLayout> find_restart_layout(std::span<const std::uint8_t> jpeg);

// A JPEG of `height` rows made of the file's header and intervals [first, last) of its coded
// data; when `last` is the final interval, the file's own end follows, else an end marker.
std::vector<std::uint8_t> restart_band_file(std::span<const std::uint8_t> jpeg,
                                            const RestartLayout& layout, std::size_t first,
                                            std::size_t last, std::uint16_t height);

}  // namespace lumarix
