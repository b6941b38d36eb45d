#include "export/png_decoder.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <opencv2/core.hpp>

#include "export/png_inflate.hpp"
#include "export/png_unfilter.hpp"
#include "matching/internal/huge_pages.hpp"
#include "parallel/parallel_rows.hpp"
#include "parallel/task_pool.hpp"

namespace lumarix {

namespace {

// Sample x of a row of samples of `depth` bits (1, 2, 4 or 8), as stored.
inline std::uint8_t packed_sample(const std::uint8_t* row, std::uint32_t x, int depth) {
    if (depth == 8) return row[x];
    const std::uint32_t bit = x * static_cast<std::uint32_t>(depth);
    const int shift = 8 - depth - static_cast<int>(bit % 8);
    return static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1 << depth) - 1));
}

// Grey of 1, 2 or 4 bits brought to 8 by repeating its bits, as libpng does.
inline std::uint8_t scaled_grey(std::uint8_t v, int depth) {
    switch (depth) {
        case 1:
            return static_cast<std::uint8_t>(v * 255);
        case 2:
            return static_cast<std::uint8_t>(v * 85);
        case 4:
            return static_cast<std::uint8_t>(v * 17);
        default:
            return v;
    }
}

// Converts one row; false when a palette index is past the palette's end.
bool convert_row(const PngLayout& layout, const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t width = layout.width;
    const int depth = layout.bit_depth;
    const std::uint32_t step = depth == 16 ? 2 : 1;  // the high byte of a 16-bit sample is first
    switch (layout.colour_type) {
        case 0:
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t g =
                    depth == 16 ? in[2 * x] : scaled_grey(packed_sample(in, x, depth), depth);
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
            }
            return true;
        case 2:
            if (depth == 8) {
                std::memcpy(out, in, std::size_t{width} * 3);
            } else {
                for (std::uint32_t i = 0; i < width * 3; ++i) out[i] = in[2 * i];
            }
            return true;
        case 3: {
            const std::size_t entries = layout.palette.size();
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t index = packed_sample(in, x, depth);
                if (index >= entries) return false;
                std::memcpy(out + 3 * x, layout.palette[index].data(), 3);
            }
            return true;
        }
        case 4:
            for (std::uint32_t x = 0; x < width; ++x) {
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[2 * step * x];
            }
            return true;
        case 6:
            for (std::uint32_t x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) out[3 * x + c] = in[step * (4 * x + c)];
            }
            return true;
        default:
            return false;
    }
}

// The farthest back a deflate match reaches: the filtered bytes that the inflating of the next
// part may still read, which the rows undone in place must not reach yet.
constexpr std::size_t kDeflateWindow = 32768;
// Rows handed on at a time.
constexpr int kRowsFinalBand = 16;

// The image's memory, which first holds the filtered data: each row's type byte and bytes, one
// after the other. Row y is undone from bytes y * (row_bytes + 1) on into bytes y * row_bytes on,
// below them, so the image grows over data already read. `image` is the height x width view.
struct SharedRows {
    cv::Mat storage;
    cv::Mat image;
    std::size_t filtered_size = 0;

    explicit SharedRows(const PngLayout& layout) {
        const std::uint64_t row_bytes = layout.row_bytes();
        filtered_size = static_cast<std::size_t>(layout.height * (row_bytes + 1));
        // Rows enough for the filter bytes too: one byte a row.
        const auto extra = static_cast<int>((layout.height + row_bytes - 1) / row_bytes);
        storage.create(static_cast<int>(layout.height) + extra, static_cast<int>(layout.width),
                       CV_8UC3);
        image = storage.rowRange(0, static_cast<int>(layout.height));
        prefer_huge_pages(storage.data, storage.total() * storage.elemSize());
    }
    std::uint8_t* data() { return storage.data; }
};

// Undoes the rows' filters in place, in order, each once its filtered bytes are in (`ready`, or
// all of them when null) and, while more is to come, once what it writes is past the window the
// inflating still reads. SIZE_MAX in `ready` stops it. False for a filter type that does not exist
// or a stop, from `ready` or asked on `progress`. `rows_final`, when given, is told of the rows
// undone, as decode_png_rgb8_in_order says.
bool undo_filters_in_place(SharedRows& rows, const PngLayout& layout,
                           const std::atomic<std::size_t>* ready, const RowsFinal& rows_final,
                           const FileProgress* progress = nullptr) {
    const std::uint64_t row_bytes = layout.row_bytes();
    const std::size_t line = static_cast<std::size_t>(row_bytes) + 1;
    std::vector<std::uint8_t> filtered(line);
    const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(row_bytes), 0);
    const std::uint8_t* prior = zeros.data();
    const auto height = static_cast<int>(layout.height);
    std::size_t have = ready ? ready->load(std::memory_order_acquire) : rows.filtered_size;
    for (int y = 0; y < height; ++y) {
        const std::size_t written_end = (static_cast<std::size_t>(y) + 1) * row_bytes;
        const std::size_t needed =
            std::max((static_cast<std::size_t>(y) + 1) * line, written_end + kDeflateWindow);
        for (;;) {
            if (have == SIZE_MAX) return false;
            if (have >= needed || have == rows.filtered_size) break;
            ready->wait(have, std::memory_order_acquire);
            have = ready->load(std::memory_order_acquire);
        }
        if (stop_asked(progress)) return false;
        std::memcpy(filtered.data(), rows.data() + static_cast<std::size_t>(y) * line, line);
        std::uint8_t* out = rows.image.ptr(y);
        if (!unfilter_png_row(filtered.data(), prior, out, row_bytes, 3)) return false;
        prior = out;
        if (rows_final && ((y + 1) % kRowsFinalBand == 0 || y + 1 == height)) {
            rows_final(rows.image, y + 1);
        }
    }
    return true;
}

// Gives the pages of `file` before its piece `read` of image data back to the system: nothing
// reads them again (the caller's file is only the stream's source from here on).
// `given` is where the pages given back so far end (0 before the first).
void give_back_before(std::vector<std::uint8_t>& file, const PngLayout& layout, std::size_t read,
                      std::uintptr_t& given) {
#if defined(__linux__)
    if (read >= layout.data.size()) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (given == 0)
        given = (reinterpret_cast<std::uintptr_t>(file.data()) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(layout.data[read].data()) & ~(page - 1);
    if (end <= given) return;
    // Advice only: pages that stay are merely held longer.
    (void)::madvise(reinterpret_cast<void*>(given), end - given, MADV_DONTNEED);
    given = end;
#else
    (void)file;
    (void)layout;
    (void)read;
    (void)given;
#endif
}

// Fills `out` with the filtered data, setting `ready` as inflate_png_stream does; false for
// damage.
using Inflating = std::function<bool(std::span<std::uint8_t> out, std::atomic<std::size_t>& ready)>;

// 8-bit R,G,B within the image's own memory: `inflate` runs on one thread (and what threads it
// starts) while another undoes the row filters in place as the rows come, handing them on to
// `rows_final` and counting them on `progress`.
std::optional<RgbImage> decode_rgb8_as_inflated(const PngLayout& layout, const Inflating& inflate,
                                                const RowsFinal& rows_final,
                                                FileProgress* progress) {
    SharedRows rows(layout);
    const std::span<std::uint8_t> out(rows.data(), rows.filtered_size);
    add_parts_total(progress, layout.height);
    int counted = 0;
    const RowsFinal counting = [&](const cv::Mat& image, int final_rows) {
        add_parts_done(progress, final_rows - counted);
        counted = final_rows;
        if (rows_final) rows_final(image, final_rows);
    };
    std::atomic<std::size_t> ready{0};
    bool inflated = false, undone = false;
    const std::vector<std::function<void()>> tasks = {
        [&] {
            inflated = inflate(out, ready);
            ready.store(inflated ? out.size() : SIZE_MAX, std::memory_order_release);
            ready.notify_all();
        },
        [&] { undone = undo_filters_in_place(rows, layout, &ready, counting, progress); }};
    run_task_pool(tasks);
    throw_if_read_stopped(progress);
    if (!inflated || !undone) return std::nullopt;
    return RgbImage::adopt(std::move(rows.image));
}

// From this many workers a stream cut by flushes is read faster in parts at once (each part
// inflated twice, on all workers but two) than in one pass.
constexpr int kPartsFromWorkers = 5;

// 8-bit R,G,B of a stream cut by flushes, its parts inflated at once and placed in order on
// `workers` - 1 threads as decode_rgb8_as_inflated undoes the rows; `pieces_read` as
// inflate_png_data_as_parts_come tells it.
std::optional<RgbImage> decode_rgb8_in_parts(const PngLayout& layout, int workers,
                                             const RowsFinal& rows_final,
                                             const std::function<void(std::size_t)>& pieces_read,
                                             FileProgress* progress) {
    return decode_rgb8_as_inflated(
        layout,
        [&](std::span<std::uint8_t> out, std::atomic<std::size_t>& ready) {
            return inflate_png_data_as_parts_come(layout.data, out, workers - 1, ready,
                                                  pieces_read);
        },
        rows_final, progress);
}

// 8-bit R,G,B of a stream inflated in one pass: with two workers or more, as
// decode_rgb8_as_inflated undoes the rows; with one, the filters follow the whole stream (counted
// as the two steps). `pieces_read` as inflate_png_stream tells it.
std::optional<RgbImage> decode_rgb8_in_one_pass(const PngLayout& layout, int workers,
                                                const RowsFinal& rows_final,
                                                const std::function<void(std::size_t)>& pieces_read,
                                                FileProgress* progress) {
    if (workers >= 2) {
        return decode_rgb8_as_inflated(
            layout,
            [&](std::span<std::uint8_t> out, std::atomic<std::size_t>& ready) {
                return inflate_png_stream(layout.data, out, &ready, pieces_read);
            },
            rows_final, progress);
    }
    SharedRows rows(layout);
    add_parts_total(progress, 2);  // inflated, then unfiltered
    if (!inflate_png_stream(layout.data, {rows.data(), rows.filtered_size}, nullptr, pieces_read)) {
        return std::nullopt;
    }
    add_parts_done(progress);
    throw_if_read_stopped(progress);
    if (!undo_filters_in_place(rows, layout, nullptr, rows_final)) return std::nullopt;
    add_parts_done(progress);
    return RgbImage::adopt(std::move(rows.image));
}

}  // namespace

std::optional<RgbImage> decode_png_rgb8_in_order(std::vector<std::uint8_t>& file, int workers,
                                                 const RowsFinal& rows_final) {
    std::optional<PngLayout> layout = read_png_layout(file);
    if (!layout || layout->interlaced || layout->has_exif || layout->colour_type != 2 ||
        layout->bit_depth != 8 || layout->data.empty()) {
        return std::nullopt;
    }
    // The pages of the file already read are given back as the inflating goes.
    std::uintptr_t given = 0;
    const auto read = [&](std::size_t pieces) { give_back_before(file, *layout, pieces, given); };
    if (workers >= kPartsFromWorkers && png_data_cut_by_flushes(layout->data)) {
        return decode_rgb8_in_parts(*layout, workers, rows_final, read, nullptr);
    }
    return decode_rgb8_in_one_pass(*layout, workers, rows_final, read, nullptr);
}

std::optional<PngRows> read_png_rows(std::span<const std::uint8_t> bytes, int workers,
                                     FileProgress* progress) {
    std::optional<PngLayout> layout = read_png_layout(bytes);
    if (!layout || layout->interlaced || layout->has_exif) return std::nullopt;
    const std::uint64_t row_bytes = layout->row_bytes();
    const auto size = static_cast<std::size_t>(layout->height * (row_bytes + 1));
    // Not cleared first: the inflating writes every byte or fails.
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
    add_parts_total(progress, 2);  // inflated, then unfiltered
    if (!inflate_png_data(layout->data, {data.get(), size}, workers)) return std::nullopt;
    add_parts_done(progress);
    throw_if_read_stopped(progress);
    if (!unfilter_png_rows(data.get(), layout->height, row_bytes, layout->pixel_bytes())) {
        return std::nullopt;
    }
    add_parts_done(progress);
    return PngRows(std::move(*layout), std::move(data));
}

std::optional<RgbImage> png_rows_to_rgb(const PngRows& rows, int workers) {
    const PngLayout& layout = rows.layout();
    cv::Mat rgb(static_cast<int>(layout.height), static_cast<int>(layout.width), CV_8UC3);
    std::atomic<bool> indices_in_palette{true};
    parallel_rows(rgb.rows, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            if (!convert_row(layout, rows.row(static_cast<std::uint32_t>(y)), rgb.ptr(y))) {
                indices_in_palette.store(false, std::memory_order_relaxed);
                return;
            }
        }
    });
    if (!indices_in_palette.load()) return std::nullopt;
    return RgbImage::adopt(std::move(rgb));
}

namespace {

inline std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// One row of 16-bit samples (of colour type 0, 2, 4 or 6) into R,G,B.
void convert_deep_row(const PngLayout& layout, const std::uint8_t* in, std::uint16_t* out) {
    const std::uint32_t width = layout.width;
    switch (layout.colour_type) {
        case 0:
        case 4: {
            const std::uint32_t step = layout.colour_type == 0 ? 2 : 4;
            for (std::uint32_t x = 0; x < width; ++x) {
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = be16(in + step * x);
            }
            return;
        }
        default: {
            const std::uint32_t step = layout.colour_type == 2 ? 6 : 8;
            for (std::uint32_t x = 0; x < width; ++x) {
                for (std::uint32_t c = 0; c < 3; ++c) out[3 * x + c] = be16(in + step * x + 2 * c);
            }
            return;
        }
    }
}

}  // namespace

std::optional<DeepImage> png_rows_to_deep(const PngRows& rows, int workers) {
    const PngLayout& layout = rows.layout();
    if (layout.bit_depth != 16 || layout.colour_type == 3) return std::nullopt;
    cv::Mat rgb(static_cast<int>(layout.height), static_cast<int>(layout.width), CV_16UC3);
    parallel_rows(rgb.rows, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            convert_deep_row(layout, rows.row(static_cast<std::uint32_t>(y)),
                             rgb.ptr<std::uint16_t>(y));
        }
    });
    return DeepImage::adopt(std::move(rgb));
}

namespace {

// R,G,B or R,G,B,A of 16 bits (a pixel as stored at least as large as its R,G,B) read within
// the image's own memory: the rows are inflated and unfiltered there, then moved down over
// their filter bytes (and alpha) into R,G,B samples in the machine's order, row after row, each
// pixel read before it is written. Nothing of the rows' size is held besides the image.
std::optional<DeepImage> deep_rgb_in_place(const PngLayout& layout, int workers,
                                           FileProgress* progress) {
    const std::uint64_t row_bytes = layout.row_bytes();
    const std::uint64_t stored = layout.height * (row_bytes + 1);
    const std::uint64_t image_row = std::uint64_t{layout.width} * 6;
    const std::uint64_t rows = (stored + image_row - 1) / image_row;
    cv::Mat image(static_cast<int>(rows), static_cast<int>(layout.width), CV_16UC3);
    std::uint8_t* data = image.data;
    add_parts_total(progress, 2);  // inflated, then unfiltered
    if (!inflate_png_data(layout.data, {data, static_cast<std::size_t>(stored)}, workers)) {
        return std::nullopt;
    }
    add_parts_done(progress);
    throw_if_read_stopped(progress);
    if (!unfilter_png_rows(data, layout.height, row_bytes, layout.pixel_bytes())) {
        return std::nullopt;
    }
    add_parts_done(progress);
    const std::uint32_t step = layout.colour_type == 2 ? 6 : 8;
    for (std::uint64_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* from = data + y * (row_bytes + 1) + 1;
        std::uint8_t* to = data + y * image_row;
        for (std::uint32_t x = 0; x < layout.width; ++x, from += step, to += 6) {
            const std::uint16_t px[3] = {be16(from), be16(from + 2), be16(from + 4)};
            std::memcpy(to, px, 6);
        }
    }
    return DeepImage::adopt(image.rowRange(0, static_cast<int>(layout.height)));
}

}  // namespace

std::optional<DeepImage> decode_deep_png(std::span<const std::uint8_t> bytes, int workers,
                                         FileProgress* progress) {
    const std::optional<PngLayout> layout = read_png_layout(bytes);
    if (!layout || layout->bit_depth != 16) return std::nullopt;
    if (!layout->interlaced && !layout->has_exif &&
        (layout->colour_type == 2 || layout->colour_type == 6)) {
        return deep_rgb_in_place(*layout, workers, progress);
    }
    const std::optional<PngRows> rows = read_png_rows(bytes, workers, progress);
    if (!rows) return std::nullopt;
    return png_rows_to_deep(*rows, workers);
}

std::optional<RgbImage> decode_png(std::span<const std::uint8_t> bytes, int workers,
                                   FileProgress* progress) {
    const std::optional<PngLayout> layout = read_png_layout(bytes);
    if (layout && !layout->interlaced && !layout->has_exif && layout->colour_type == 2 &&
        layout->bit_depth == 8) {
        // 8-bit R,G,B, within the image's own memory: cut by flushes (our encoder's files) and
        // on enough workers, in parts at once (a stream with too many matches into the data before
        // its parts is left to the one pass); else in one pass.
        if (workers >= kPartsFromWorkers && png_data_cut_by_flushes(layout->data)) {
            if (std::optional<RgbImage> image =
                    decode_rgb8_in_parts(*layout, workers, {}, {}, progress)) {
                return image;
            }
        }
        return decode_rgb8_in_one_pass(*layout, workers, {}, {}, progress);
    }
    const std::optional<PngRows> rows = read_png_rows(bytes, workers, progress);
    if (!rows) return std::nullopt;
    return png_rows_to_rgb(*rows, workers);
}

std::optional<cv::Mat> png_rows_alpha(const PngRows& rows, int workers) {
    const PngLayout& layout = rows.layout();
    if (layout.colour_type != 4 && layout.colour_type != 6) return std::nullopt;
    const bool deep = layout.bit_depth == 16;
    const auto pixel = static_cast<std::size_t>(layout.pixel_bytes());
    const std::size_t at = pixel - (deep ? 2 : 1);  // the alpha is each pixel's last sample
    cv::Mat alpha(static_cast<int>(layout.height), static_cast<int>(layout.width),
                  deep ? CV_16UC1 : CV_8UC1);
    parallel_rows(alpha.rows, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* from = rows.row(static_cast<std::uint32_t>(y)) + at;
            if (deep) {
                auto* to = alpha.ptr<std::uint16_t>(y);
                for (int x = 0; x < alpha.cols; ++x, from += pixel) to[x] = be16(from);
            } else {
                std::uint8_t* to = alpha.ptr(y);
                for (int x = 0; x < alpha.cols; ++x, from += pixel) to[x] = *from;
            }
        }
    });
    return alpha;
}

}  // namespace lumarix
