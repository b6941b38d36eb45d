#pragma once
// The filtered image data of a PNG, made on demand piece by piece: each row's filter type byte
// followed by its filtered bytes, row after row from the top.

#include <cstdint>
#include <vector>

#include "export/pixel_rows.hpp"
#include "export/png_filters.hpp"

namespace lumarix {

class PngFilteredRows {
  public:
    // Room for the rows in the file's byte order; one per thread that reads.
    struct Scratch {
        std::vector<std::uint8_t> row, prior;
    };

    // Chooses every row's filter (choose_png_filter) on up to `workers` threads (0: the logical
    // processors). `rows` must outlive this object.
    PngFilteredRows(const PixelRows& rows, int workers);

    // The filtered data's length: a type byte and the row's bytes for every row.
    std::uint64_t size() const { return static_cast<std::uint64_t>(rows_.height) * line_; }

    // Writes bytes [begin, end) of the filtered data to out[0 .. end - begin).
    void read(std::uint64_t begin, std::uint64_t end, std::uint8_t* out, Scratch& scratch) const;

  private:
    // Bytes [from, to) of row y in the file's byte order, at their own offsets in the row that
    // the result points to. Row -1 is the zero row above the first.
    const std::uint8_t* file_order(int y, std::size_t from, std::size_t to,
                                   std::vector<std::uint8_t>& room) const;

    PixelRows rows_;
    std::uint64_t line_;  // 1 + the row's bytes
    std::vector<std::uint8_t> zeros_;
    std::vector<PngFilter> types_;
};

}  // namespace lumarix
