/*
 * Restores PNG rows from their filtered form, either a whole image in place or one row into a
 * separate buffer. Both entry points pick a version of unfilter_row by pixel size and refuse a
 * filter type above 4 before calling it. Each row is rebuilt from the finished row above it, so
 * rows must be handled from top to bottom.
 */
#include "export/png_unfilter.hpp"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumarix {

namespace {

// Picks whichever of left, above and upper left is nearest to a + b - c, ties going in that order.
// For 10, 20 and 12 the distances are 8, 2 and 6, so 20 is chosen.
inline std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// One row, for `n` bytes a pixel known at compile time where it pays (the common RGB and RGBA
// layouts); `prior` is the row above, unfiltered.
template <std::uint64_t N>
void unfilter_row(std::uint8_t type, std::uint8_t* row, const std::uint8_t* prior,
                  std::uint64_t bytes, std::uint64_t n_runtime) {
    // N of 0 stands for a pixel size known only at run time.
    const std::uint64_t n = N != 0 ? N : n_runtime;
    switch (type) {
        case 1:
            // Runs left to right because row[i - n] must already be restored; the first pixel has
            // no left neighbour and stays as stored. Sums wrap at 256, so 200 + 100 gives 44.
            for (std::uint64_t i = n; i < bytes; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - n]);
            break;
        case 2:
            for (std::uint64_t i = 0; i < bytes; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            break;
        case 3:
            for (std::uint64_t i = 0; i < n && i < bytes; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
            }
            for (std::uint64_t i = n; i < bytes; ++i) {
                // The sum is made as an int, so its ninth bit survives the halving: 255 and 254
                // give 254.
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - n] + prior[i]) >> 1));
            }
            break;
        case 4:
            // With nothing to the left, the predictor always comes out as the byte above.
            for (std::uint64_t i = 0; i < n && i < bytes; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            }
            for (std::uint64_t i = n; i < bytes; ++i) {
                row[i] =
                    static_cast<std::uint8_t>(row[i] + paeth(row[i - n], prior[i], prior[i - n]));
            }
            break;
        // Type 0 rows are stored unfiltered and need no work.
        default:
            break;
    }
}

template <std::uint64_t N>
bool unfilter_all(std::uint8_t* data, std::uint64_t rows, std::uint64_t row_bytes,
                  std::uint64_t pixel_bytes) {
    const std::vector<std::uint8_t> zeros(row_bytes, 0);
    const std::uint8_t* prior = zeros.data();
    for (std::uint64_t y = 0; y < rows; ++y) {
        std::uint8_t* line = data + y * (row_bytes + 1);
        // Rows before a bad one are already changed when this returns false, so the buffer is then
        // only partly restored.
        if (line[0] > 4) return false;
        unfilter_row<N>(line[0], line + 1, prior, row_bytes, pixel_bytes);
        // Points at the row just restored in the same buffer, past its type byte.
        prior = line + 1;
    }
    return true;
}

}  // namespace

bool unfilter_png_row(const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out,
                      std::uint64_t row_bytes, std::uint64_t pixel_bytes) {
    if (filtered[0] > 4) return false;
    // The row is copied first and then restored in out, leaving the input as it was. The memcpy
    // means the two must not overlap, and prior must be a different row from out, as it is read
    // throughout.
    std::memcpy(out, filtered + 1, row_bytes);
    switch (pixel_bytes) {
        case 3:
            unfilter_row<3>(filtered[0], out, prior, row_bytes, pixel_bytes);
            break;
        case 4:
            unfilter_row<4>(filtered[0], out, prior, row_bytes, pixel_bytes);
            break;
        default:
            unfilter_row<0>(filtered[0], out, prior, row_bytes, pixel_bytes);
            break;
    }
    return true;
}

bool unfilter_png_rows(std::uint8_t* data, std::uint64_t rows, std::uint64_t row_bytes,
                       std::uint64_t pixel_bytes) {
    switch (pixel_bytes) {
        case 3:
            return unfilter_all<3>(data, rows, row_bytes, pixel_bytes);
        case 4:
            return unfilter_all<4>(data, rows, row_bytes, pixel_bytes);
        default:
            return unfilter_all<0>(data, rows, row_bytes, pixel_bytes);
    }
}

}  // namespace lumarix
