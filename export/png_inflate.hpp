#pragma once
// Inflating the image data of a PNG file.

#include <cstdint>
#include <span>
#include <vector>

namespace lumarix {

// Inflates the zlib stream held in `pieces` (the IDAT chunks' data, in order) into `out`, whose
// size is what the image header calls for. True when the stream is whole, its Adler-32 right,
// and it fills `out` exactly, using all of its input; false for anything else, `out` then
// holding no meaning. A stream cut by flushes at the ends of its chunks (as our encoder writes
// it) is inflated in parts on up to `workers` threads; any other in one pass.
bool inflate_png_data(const std::vector<std::span<const std::uint8_t>>& pieces,
                      std::span<std::uint8_t> out, int workers);

}  // namespace lumarix
