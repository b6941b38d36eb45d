#pragma once
// PNG row filters (filter method 0): choosing a row's filter type and applying it.
//
// Rows are in the file's byte order (16-bit samples most significant byte first). `prior` is the
// row above, all zeros for the first row, as the format defines it. A pixel's left neighbour is
// `pixel_bytes` back; before the first pixel it is zero.

#include <cstddef>
#include <cstdint>

namespace lumarix {

enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// The filter type whose filtered bytes, each read as a signed byte, have the least sum of
// magnitudes over the row; a tie goes to the lower type. This is the usual adaptive choice of
// PNG writers (libpng's among them), which keeps runs of small differences for deflate.
PngFilter choose_png_filter(const std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                            std::size_t pixel_bytes);

// Writes bytes [begin, end) of `row` filtered with `type` to out[0 .. end - begin). Only bytes
// from begin - pixel_bytes on (of `row` and `prior`) are read.
void filter_png_row(PngFilter type, const std::uint8_t* row, const std::uint8_t* prior,
                    std::size_t pixel_bytes, std::size_t begin, std::size_t end, std::uint8_t* out);

}  // namespace lumarix
