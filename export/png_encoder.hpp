#pragma once
// PNG files of R,G,B and R,G,B,A images, 8 or 16 bits a sample, deflated on several threads.

#include <cstdint>
#include <span>
#include <vector>

#include "export/file_progress.hpp"
#include "export/pixel_rows.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

// The PNG file of `rows`: the signature, IHDR (colour type 2, or 6 for rows with alpha; not
// interlaced), the chunks of
// `before_data` in their order, the image data and IEND, nothing else. Each row takes the filter of
// choose_png_filter; the filtered data is one zlib stream at level 6 made by deflate_in_chunks, one
// IDAT per chunk: libdeflate's chunks for 8-bit rows, primed zlib's for 16-bit. The bytes are the
// same for every worker count (0: the logical processors), and with or without `progress`, where
// the chunks are counted as deflate_in_chunks counts them.
std::vector<std::uint8_t> encode_png(const PixelRows& rows, int workers,
                                     std::span<const PngChunk> before_data = {},
                                     FileProgress* progress = nullptr);

}  // namespace lumarix
