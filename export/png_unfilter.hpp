#pragma once
// Undoing the row filters of PNG image data (filter method 0).

#include <cstdint>

namespace lumarix {

// Undoes the filters of `rows` rows in place: each row is its filter type byte and `row_bytes`
// filtered bytes, the rows one after the other from `data`. The first row's row above is zeros.
// False when a row names a filter type that does not exist.
bool unfilter_png_rows(std::uint8_t* data, std::uint64_t rows, std::uint64_t row_bytes,
                       std::uint64_t pixel_bytes);

// Undoes the filter of one row: `filtered` is its filter type byte and `row_bytes` bytes, `prior`
// the row above unfiltered (zeros for the first), `out` where the row goes. False for a filter
// type that does not exist.
bool unfilter_png_row(const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out,
                      std::uint64_t row_bytes, std::uint64_t pixel_bytes);

}  // namespace lumarix
