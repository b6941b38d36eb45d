#pragma once
// The chunks of a PNG file that its pixels are read from.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumarix {

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    bool has_exif = false;
    std::vector<std::array<std::uint8_t, 3>> palette;
    // The data of the IDAT chunks, in their order: together, one zlib stream.
    std::vector<std::span<const std::uint8_t>> data;

    int channels() const;
    // Bytes of one row of samples as stored, without its filter byte.
    std::uint64_t row_bytes() const;
    // Bytes from one pixel to the next in a row, at least one, as the row filters count them.
    std::uint64_t pixel_bytes() const;
};

// The layout of a well-formed PNG file: the signature, IHDR first, every chunk whole with its CRC
// right, PLTE (when a palette image needs one) before the data, the IDAT chunks together, IEND
// last, and no critical chunk of another kind. nullopt for anything else: such a file is left to
// a reader that reports why.
std::optional<PngLayout> read_png_layout(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
