#pragma once
// TIFF files of the kinds our reader takes and some it leaves, written by libtiff, for the
// reading tests.

#include <cstdint>
#include <string>
#include <vector>

namespace lumarix::test {

struct TiffKind {
    bool grey = false;
    int bits = 8;         // 8, 16, or 32 for floating-point samples
    int extra = -1;       // ExtraSamples value of one extra sample, -1 for none
    int compression = 8;  // libtiff's COMPRESSION_* values
    int predictor = 1;
    int width = 13;
    int height = 11;
    int rows_per_strip = 4;
    int tile = 0;  // tiles of tile x tile pixels when not 0
    int pages = 1;
    int orientation = 1;
    std::string name() const;
};

// A file of `kind` whose samples are random, from `seed`; with `every_value`, the samples run
// through every value of their depth instead.
std::vector<std::uint8_t> make_tiff(const TiffKind& kind, unsigned seed = 1,
                                    bool every_value = false);

}  // namespace lumarix::test
