/*
 * Reads the first directory's layout once, then lets several threads decode strips or tiles
 * straight into one preallocated matrix. read_layout is the gate: it admits just the layouts that
 * the placement arithmetic handles, and a refusal reaches the caller as nullopt. decode_tiff and
 * decode_deep_tiff share read_units and differ in the matrix type and in the function that copies
 * a decoded unit. The remaining functions open the bytes afresh and answer from the directories,
 * without decoding pixels.
 */
#include "export/tiff_decoder.hpp"

#include <tiffio.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

#include "export/tiff_memory_reader.hpp"
#include "parallel/task_pool.hpp"

namespace lumarix {

namespace {

// How the pixels of a first directory are laid out, for the kinds read here.
struct TiffLayout {
    std::uint32_t width = 0, height = 0;
    int bits = 8;
    bool floating = false;  // 32-bit floating-point samples
    int samples = 3;        // a pixel, extra samples among them
    bool grey = false;      // black-is-zero grey, else R,G,B
    bool tiled = false;
    std::uint32_t unit_width = 0, unit_height = 0;  // a strip's or tile's
    std::uint32_t units = 0;
    tmsize_t unit_bytes = 0;

    // Rounds up so that a partly covered last column counts: a width of 1000 with tiles of 256
    // gives 4.
    std::uint32_t units_across() const { return (width + unit_width - 1) / unit_width; }
};

// An absent tag gives `otherwise`. T must be the exact type libtiff stores for the tag, because
// the value is written through an untyped variable argument.
template <class T>
T field(TIFF* tif, ttag_t tag, T otherwise) {
    T value{};
    return TIFFGetField(tif, tag, &value) == 1 ? value : otherwise;
}

// With `floats`, 32-bit floating-point samples are taken too.
std::optional<TiffLayout> read_layout(TIFF* tif, bool floats = false) {
    TiffLayout l;
    l.width = field<std::uint32_t>(tif, TIFFTAG_IMAGEWIDTH, 0);
    l.height = field<std::uint32_t>(tif, TIFFTAG_IMAGELENGTH, 0);
    // A file without this tag counts as 1 bit a sample, the standard's default, and is refused
    // below.
    l.bits = field<std::uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
    l.samples = field<std::uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    // The fallback matches neither photometric kind accepted below, so a file that does not state
    // its kind is refused.
    const std::uint16_t photometric = field<std::uint16_t>(tif, TIFFTAG_PHOTOMETRIC, 0xffff);
    const std::uint16_t compression = field<std::uint16_t>(tif, TIFFTAG_COMPRESSION, 1);
    const std::uint16_t format = field<std::uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    l.floating = floats && l.bits == 32 && format == SAMPLEFORMAT_IEEEFP;
    if (l.width == 0 || l.height == 0 || (l.bits != 8 && l.bits != 16 && !l.floating)) {
        return std::nullopt;
    }
    // unit_area assumes interleaved samples and rows running down from the top left; separate
    // planes or another orientation would put pixels in the wrong place.
    if ((format != SAMPLEFORMAT_UINT && !l.floating) ||
        field<std::uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) !=
            PLANARCONFIG_CONTIG ||
        field<std::uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) !=
            ORIENTATION_TOPLEFT) {
        return std::nullopt;
    }
    if (compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG ||
        !TIFFIsCODECConfigured(compression)) {
        return std::nullopt;
    }
    if (photometric == PHOTOMETRIC_RGB && (l.samples == 3 || l.samples == 4)) {
        l.grey = false;
    } else if (photometric == PHOTOMETRIC_MINISBLACK && (l.samples == 1 || l.samples == 2)) {
        l.grey = true;
    } else {
        return std::nullopt;
    }
    l.tiled = TIFFIsTiled(tif) != 0;
    // OpenCV's reading of grey tiles does not place them as stored: left to it.
    if (l.tiled && l.grey) return std::nullopt;
    if (l.tiled) {
        l.unit_width = field<std::uint32_t>(tif, TIFFTAG_TILEWIDTH, 0);
        l.unit_height = field<std::uint32_t>(tif, TIFFTAG_TILELENGTH, 0);
        l.units = TIFFNumberOfTiles(tif);
        l.unit_bytes = TIFFTileSize(tif);
    } else {
        // A strip is treated as a tile as wide as the image. units_across() is then 1, and the
        // same placement code serves both kinds.
        l.unit_width = l.width;
        // A file may declare more rows per strip than the image has; the clamp makes that one
        // strip of the full height.
        l.unit_height =
            std::min(l.height, field<std::uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, l.height));
        l.units = TIFFNumberOfStrips(tif);
        l.unit_bytes = TIFFStripSize(tif);
    }
    if (l.unit_width == 0 || l.unit_height == 0 || l.unit_bytes <= 0) return std::nullopt;
    const std::uint64_t rows_of_units = (l.height + l.unit_height - 1) / l.unit_height;
    // unit_area relies on this match: a unit number beyond the grid would start below the image,
    // and the unsigned subtraction there would wrap. An image of 1000 x 600 in tiles of 256 x 256
    // must have 4 * 3 = 12 units.
    if (std::uint64_t{l.units} != rows_of_units * l.units_across()) return std::nullopt;
    return l;
}

// 16-bit samples to 8 bits as libtiff's RGBA interface does: colours rounded to the nearest
// value, grey cut to its high byte.
inline std::uint8_t rounded(std::uint16_t v) {
    // 65535 is 255 * 257, so adding half of 257 before dividing rounds to nearest: 200 gives 328 /
    // 257 = 1, where the high byte alone would give 0. The sum is made in int, so 65535 does not
    // wrap and gives 255.
    return static_cast<std::uint8_t>((v + 128) / 257);
}

// Writes three 8-bit channels for each of `count` pixels. The input advances by l.samples, which
// steps over an extra sample, while the output always advances by 3.
template <class Sample>
void convert_pixels(const TiffLayout& l, const std::uint8_t* from, std::uint32_t count,
                    std::uint8_t* to) {
    const Sample* in = reinterpret_cast<const Sample*>(from);
    const auto n = static_cast<std::uint32_t>(l.samples);
    for (std::uint32_t x = 0; x < count; ++x, in += n, to += 3) {
        if constexpr (sizeof(Sample) == 1) {
            if (l.grey) {
                to[0] = to[1] = to[2] = in[0];
            } else {
                to[0] = in[0], to[1] = in[1], to[2] = in[2];
            }
        } else {
            if (l.grey) {
                to[0] = to[1] = to[2] = static_cast<std::uint8_t>(in[0] >> 8);
            } else {
                to[0] = rounded(in[0]), to[1] = rounded(in[1]), to[2] = rounded(in[2]);
            }
        }
    }
}

// Where strip or tile `unit` lies in the image: its first column and row, the columns and rows
// of it inside the image, and the bytes from one of its rows to the next as decoded.
struct UnitArea {
    std::uint32_t x0, y0, width, height;
    std::size_t pitch;
};

// Units are numbered along each row of the grid, then downwards. For a width of 1000 and tiles of
// 256 x 256, unit 7 starts at column 768, row 256, and has 232 columns inside the image. The pitch
// still counts all 256 columns, since an edge tile is decoded with its padding.
UnitArea unit_area(const TiffLayout& l, std::uint32_t unit) {
    const std::uint32_t x0 = (unit % l.units_across()) * l.unit_width;
    const std::uint32_t y0 = (unit / l.units_across()) * l.unit_height;
    return {x0, y0, std::min(l.unit_width, l.width - x0), std::min(l.unit_height, l.height - y0),
            std::size_t{l.unit_width} * static_cast<std::size_t>(l.samples * l.bits / 8)};
}

// Copies decoded strip or tile `unit` into the image.
void place_unit(const TiffLayout& l, std::uint32_t unit, const std::uint8_t* data, cv::Mat& rgb) {
    // Units cover separate pixels, so workers may call this at the same time on one matrix without
    // a lock. The matrix must already have the layout's size, with three 8-bit channels.
    const auto [x0, y0, w, h, pitch] = unit_area(l, unit);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* to = rgb.ptr(static_cast<int>(y0 + y)) + std::size_t{x0} * 3;
        const std::uint8_t* from = data + y * pitch;
        if (l.bits == 8) {
            convert_pixels<std::uint8_t>(l, from, w, to);
        } else {
            convert_pixels<std::uint16_t>(l, from, w, to);
        }
    }
}

// The bytes a decoded unit must have: whole tiles; strips of their rows, the last perhaps fewer.
tmsize_t unit_bytes_needed(const TiffLayout& l, std::uint32_t unit) {
    if (l.tiled) return l.unit_bytes;
    // With 100 rows in strips of 16, strip 6 starts at row 96 and needs just 4 rows. Demanding a
    // full strip here would make read_units refuse the valid end of such an image.
    const std::uint32_t y0 = unit * l.unit_height;
    const std::uint32_t rows = std::min(l.unit_height, l.height - y0);
    return static_cast<tmsize_t>(std::uint64_t{rows} * l.width *
                                 static_cast<std::uint64_t>(l.samples * l.bits / 8));
}

// Samples of a deep pixel as stored: grey repeated, an extra sample dropped.
template <class Sample>
void copy_deep_pixels(const TiffLayout& l, const std::uint8_t* from, std::uint32_t count,
                      Sample* to) {
    const Sample* in = reinterpret_cast<const Sample*>(from);
    const auto n = static_cast<std::uint32_t>(l.samples);
    for (std::uint32_t x = 0; x < count; ++x, in += n, to += 3) {
        if (l.grey) {
            to[0] = to[1] = to[2] = in[0];
        } else {
            to[0] = in[0], to[1] = in[1], to[2] = in[2];
        }
    }
}

// Copies decoded strip or tile `unit` of 16-bit or float samples into the image at full
// precision.
void place_deep_unit(const TiffLayout& l, std::uint32_t unit, const std::uint8_t* data,
                     cv::Mat& rgb) {
    const auto [x0, y0, w, h, pitch] = unit_area(l, unit);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* from = data + y * pitch;
        // The element type must agree with the matrix that decode_deep_tiff allocates: float for
        // CV_32FC3, 16-bit for CV_16UC3. The typed row pointer counts samples, so the column
        // offset is 3 * x0 whatever the sample size.
        if (l.floating) {
            copy_deep_pixels(l, from, w, rgb.ptr<float>(static_cast<int>(y0 + y)) + 3 * x0);
        } else {
            copy_deep_pixels(l, from, w, rgb.ptr<std::uint16_t>(static_cast<int>(y0 + y)) + 3 * x0);
        }
    }
}

// The layout holds plain values and no libtiff handle, so it stays valid after this local reader
// is gone and can be shared by the workers.
std::optional<TiffLayout> first_layout(std::span<const std::uint8_t> bytes, bool floats) {
    const TiffMemoryReader first(bytes);
    if (first.handle() == nullptr) return std::nullopt;
    return read_layout(first.handle(), floats);
}

// Decodes every strip or tile into `rgb` with `place`, on up to `workers` threads; false when
// one cannot be decoded whole.
template <class Place>
bool read_units(std::span<const std::uint8_t> bytes, const TiffLayout& layout, int workers,
                cv::Mat& rgb, Place place, FileProgress* progress) {
    add_parts_total(progress, layout.units);
    // Workers draw unit numbers from this counter, so each unit is handed out once and a quick
    // thread simply takes more of them.
    std::atomic<std::uint32_t> next{0};
    std::atomic<bool> failed{false};
    // Each worker opens the file for itself: a libtiff handle is not shared between threads.
    const auto work = [&] {
        const TiffMemoryReader reader(bytes);
        TIFF* tif = reader.handle();
        if (tif == nullptr) {
            failed = true;
            return;
        }
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(layout.unit_bytes));
        // `failed` is tested before a number is drawn, so after one worker fails the others finish
        // the unit in hand and take no more.
        for (std::uint32_t u; !failed && (u = next.fetch_add(1)) < layout.units;) {
            // A stop uses the same flag as a decoding failure, to end the other workers too. The
            // check after the pool comes before the result is returned, so that a stop need not
            // pass for an unreadable file.
            if (stop_asked(progress)) {
                failed = true;
                return;
            }
            const tmsize_t needed = unit_bytes_needed(layout, u);
            const tmsize_t got = layout.tiled
                                     ? TIFFReadEncodedTile(tif, u, buffer.data(), layout.unit_bytes)
                                     : TIFFReadEncodedStrip(tif, u, buffer.data(), needed);
            // libtiff returns -1 on failure, which is below any needed size. A full count is not
            // enough by itself: an error text held by the reader refuses the unit as well.
            if (got < needed || !reader.error().empty()) {
                failed = true;
                return;
            }
            place(layout, u, buffer.data(), rgb);
            add_parts_done(progress);
        }
    };
    // No more threads than units, and at least one: 8 workers for 3 strips give 3 threads, and 0
    // workers give 1.
    const int threads = std::max(1, std::min<int>(workers, static_cast<int>(layout.units)));
    // Each task is a copy of `work`, but its captures are references to this call's locals, so the
    // tasks must have ended before the function returns.
    run_task_pool(std::vector<std::function<void()>>(static_cast<std::size_t>(threads), work));
    throw_if_read_stopped(progress);
    return !failed;
}

}  // namespace

// The matrix starts uninitialised. It becomes an image only after read_units reports every unit
// placed; otherwise it is discarded.
std::optional<RgbImage> decode_tiff(std::span<const std::uint8_t> bytes, int workers,
                                    FileProgress* progress) {
    const std::optional<TiffLayout> layout = first_layout(bytes, false);
    if (!layout) return std::nullopt;
    cv::Mat rgb(static_cast<int>(layout->height), static_cast<int>(layout->width), CV_8UC3);
    if (!read_units(bytes, *layout, workers, rgb, place_unit, progress)) return std::nullopt;
    return RgbImage::adopt(std::move(rgb));
}

// Floats are admitted here, unlike in decode_tiff. An 8-bit file passes the layout check and is
// then turned away, before any matrix is allocated.
std::optional<DeepImage> decode_deep_tiff(std::span<const std::uint8_t> bytes, int workers,
                                          FileProgress* progress) {
    const std::optional<TiffLayout> layout = first_layout(bytes, true);
    if (!layout || layout->bits == 8) return std::nullopt;
    cv::Mat rgb(static_cast<int>(layout->height), static_cast<int>(layout->width),
                layout->floating ? CV_32FC3 : CV_16UC3);
    if (!read_units(bytes, *layout, workers, rgb, place_deep_unit, progress)) return std::nullopt;
    return DeepImage::adopt(std::move(rgb));
}

// Looks at the sample type alone. A 16-bit file with separate planes gives true here, yet
// decode_deep_tiff returns nullopt for it.
bool tiff_is_deep(std::span<const std::uint8_t> bytes) {
    const TiffMemoryReader reader(bytes);
    TIFF* tif = reader.handle();
    if (tif == nullptr) return false;
    const auto bits = field<std::uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
    const auto format = field<std::uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    return (bits == 16 && format == SAMPLEFORMAT_UINT) ||
           (bits == 32 && format == SAMPLEFORMAT_IEEEFP);
}

int count_tiff_pages(std::span<const std::uint8_t> bytes) {
    const TiffMemoryReader reader(bytes);
    if (reader.handle() == nullptr) return 0;
    return static_cast<int>(TIFFNumberOfDirectories(reader.handle()));
}

// Signed integers are not among these formats, though unsupported_tiff_kind does name them. A file
// that cannot be opened gives false.
bool tiff_samples_not_read(std::span<const std::uint8_t> bytes) {
    const TiffMemoryReader reader(bytes);
    if (reader.handle() == nullptr) return false;
    const auto format =
        field<std::uint16_t>(reader.handle(), TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    return format == SAMPLEFORMAT_IEEEFP || format == SAMPLEFORMAT_COMPLEXINT ||
           format == SAMPLEFORMAT_COMPLEXIEEEFP;
}

// The first test that matches supplies the text: sample format, then compression, then libtiff's
// own verdict. The specific reasons thus come before the general one.
std::optional<std::string> unsupported_tiff_kind(std::span<const std::uint8_t> bytes) {
    const TiffMemoryReader reader(bytes);
    TIFF* tif = reader.handle();
    if (tif == nullptr) return std::nullopt;
    switch (field<std::uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT)) {
        case SAMPLEFORMAT_IEEEFP:
            return "TIFF of floating-point samples";
        case SAMPLEFORMAT_INT:
            return "TIFF of signed integer samples";
        case SAMPLEFORMAT_COMPLEXINT:
        case SAMPLEFORMAT_COMPLEXIEEEFP:
            return "TIFF of complex samples";
        default:
            break;
    }
    const std::uint16_t compression = field<std::uint16_t>(tif, TIFFTAG_COMPRESSION, 1);
    if (!TIFFIsCODECConfigured(compression)) {
        return "TIFF of compression " + std::to_string(compression);
    }
    // TIFFRGBAImageOK writes its reason into a buffer that libtiff expects to hold 1024
    // characters.
    char why[1024] = {};
    if (TIFFRGBAImageOK(tif, why) != 1) {
        std::string text = why;
        // Drops the 7 characters of libtiff's apology, so that its reason reads on inside the
        // parentheses.
        if (text.rfind("Sorry, ", 0) == 0) text.erase(0, 7);
        return "TIFF (libtiff: " + text + ")";
    }
    return std::nullopt;
}

}  // namespace lumarix
