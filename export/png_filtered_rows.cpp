/*
 * Presents an image as the byte stream that PNG compresses without storing that stream. The
 * constructor settles each row's filter type, and read() filters again whatever range is asked
 * for. After construction the object does not change, so several threads may read at once if each
 * brings its own Scratch. Both steps get their rows from file_order, which points straight at
 * 8-bit rows and converts 16-bit ones.
 */
#include "export/png_filtered_rows.hpp"

#include <algorithm>

#include "export/encode_jobs.hpp"

namespace lumarix {

namespace {

// About this many bytes of rows make one job of the filter choice.
constexpr std::size_t kChoiceJobBytes = 256 * 1024;

}  // namespace

PngFilteredRows::PngFilteredRows(const PixelRows& rows, int workers)
    : rows_(rows),
      line_(1 + rows.row_bytes()),
      zeros_(rows.row_bytes(), 0),
      types_(static_cast<std::size_t>(rows.height)) {
    const std::size_t bytes = rows_.row_bytes();
    // A row of 1000 8-bit pixels has 3000 bytes, which gives 262144 / 3000 = 87 rows a job; a row
    // longer than the target gets a job to itself. The row size divides here, so the width must
    // not be zero.
    const int rows_per_job = static_cast<int>(std::max<std::size_t>(1, kChoiceJobBytes / bytes));
    const std::size_t jobs = (static_cast<std::size_t>(rows_.height) + rows_per_job - 1) /
                             static_cast<std::size_t>(rows_per_job);
    run_encode_jobs(
        jobs, workers, [] { return Scratch{}; },
        [&](Scratch& scratch, std::size_t job) {
            const int first = static_cast<int>(job) * rows_per_job;
            const int last = std::min(rows_.height, first + rows_per_job);
            for (int y = first; y < last; ++y) {
                // Filters predict from the unfiltered row above, so no row waits for another's
                // choice and the jobs can run in any order.
                const std::uint8_t* prior = file_order(y - 1, 0, bytes, scratch.prior);
                const std::uint8_t* row = file_order(y, 0, bytes, scratch.row);
                types_[static_cast<std::size_t>(y)] =
                    choose_png_filter(row, prior, bytes, rows_.pixel_bytes());
            }
        });
}

const std::uint8_t* PngFilteredRows::file_order(int y, std::size_t from, std::size_t to,
                                                std::vector<std::uint8_t>& room) const {
    if (y < 0) return zeros_.data();
    if (rows_.bits == 8) return rows_.row(y);
    // The room covers the full row even for a part of it, since the bytes must sit at their own
    // offsets.
    room.resize(rows_.row_bytes());
    const auto* samples = reinterpret_cast<const std::uint16_t*>(rows_.row(y));
    // The range is widened to whole samples: bytes [5, 8) convert samples 2 and 3, that is bytes 4
    // to 7.
    for (std::size_t i = from / 2; i < (to + 1) / 2; ++i) {
        room[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
        room[2 * i + 1] = static_cast<std::uint8_t>(samples[i] & 0xff);
    }
    return room.data();
}

void PngFilteredRows::read(std::uint64_t begin, std::uint64_t end, std::uint8_t* out,
                           Scratch& scratch) const {
    const std::size_t pixel = rows_.pixel_bytes();
    while (begin < end) {
        // With 6 bytes a row, line_ is 7: stream byte 10 falls in row 1, which starts at 7, and is
        // byte 10 - 7 - 1 = 2 of that row.
        const int y = static_cast<int>(begin / line_);
        const std::uint64_t row_start = static_cast<std::uint64_t>(y) * line_;
        const std::uint64_t row_end = std::min(end, row_start + line_);
        if (begin == row_start) {
            *out++ = static_cast<std::uint8_t>(types_[static_cast<std::size_t>(y)]);
            ++begin;
        }
        // False when the range ends just after a type byte, leaving nothing of the row to filter.
        if (begin < row_end) {
            // Offsets into the row's bytes, which follow its type byte.
            const auto from = static_cast<std::size_t>(begin - row_start - 1);
            const auto to = static_cast<std::size_t>(row_end - row_start - 1);
            // Filters look one pixel to the left, so conversion begins that much earlier, or at
            // the row's start when there is less than a pixel before `from`.
            const std::size_t read_from = from >= pixel ? from - pixel : 0;
            const std::uint8_t* prior = file_order(y - 1, read_from, to, scratch.prior);
            const std::uint8_t* row = file_order(y, read_from, to, scratch.row);
            filter_png_row(types_[static_cast<std::size_t>(y)], row, prior, pixel, from, to, out);
            out += to - from;
            begin = row_end;
        }
    }
}

}  // namespace lumarix
