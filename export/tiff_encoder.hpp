#pragma once
// TIFF files of R,G,B and R,G,B,A images, 8 or 16 bits a sample, Deflate-compressed on several
// threads.

#include <cstdint>
#include <span>
#include <vector>

#include "export/file_progress.hpp"
#include "export/pixel_rows.hpp"

namespace lumarix {

// Rows in one strip: one for rows of 4 KiB or more; narrower rows as many as fit in 256 KiB.
int tiff_rows_per_strip(const PixelRows& rows);

// The TIFF file of `rows`: little-endian, one image of three interleaved unsigned samples (four
// for rows with alpha, the fourth marked as unassociated alpha),
// horizontal differencing and Deflate (compression code 8) in strips of tiff_rows_per_strip.
// The strips are compressed with libdeflate at level 7 on up to `workers` threads (0: the
// logical processors) and written in order through libtiff, so the bytes are the same for
// every worker count. For rows of 4 KiB or more this is the file that libtiff writes itself
// from scanlines with Deflate at its default quality. Throws EncodeError when libtiff or
// libdeflate fails. A non-empty `icc` is written as the image's colour profile (tag 34675).
// With `progress`, the strips are counted there as each is compressed, and once progress->stop
// is requested no further strip is begun and WriteStopped is thrown; the bytes do not change.
std::vector<std::uint8_t> encode_tiff(const PixelRows& rows, int workers,
                                      std::span<const std::uint8_t> icc = {},
                                      FileProgress* progress = nullptr);

}  // namespace lumarix
