#pragma once
// PNG files of every colour type, bit depth, filter and interlacing, written by libpng, for the
// reading tests.

#include <cstdint>
#include <string>
#include <vector>

namespace lumarix::test {

struct PngKind {
    int colour_type = 2;  // libpng's PNG_COLOR_TYPE_* values
    int bit_depth = 8;
    int width = 13;
    int height = 7;
    int filters = 0xf8;  // libpng's PNG_FILTER_* flags (0xf8: all five)
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk
    int palette_entries = 0;    // for a palette image: fewer than the depth allows, 0 for all
    int level = 6;              // zlib's level
    std::string name() const;
};

// A file of `kind` whose samples are random, from `seed`.
std::vector<std::uint8_t> make_png(const PngKind& kind, unsigned seed = 1);

}  // namespace lumarix::test
