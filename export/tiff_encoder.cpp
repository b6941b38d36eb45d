/*
 * Compresses strips on several threads first, then lets libtiff write them in order on the calling
 * thread. compress_strip does the differencing and deflating itself, and libtiff receives finished
 * bytes through its raw strip call. The directory fields set in encode_tiff must therefore
 * describe exactly what compress_strip produced. Failures in either stage leave as exceptions, so
 * no partial file is returned.
 */
#include "export/tiff_encoder.hpp"

#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "export/encode_jobs.hpp"
#include "export/image_encoding.hpp"
#include "export/tiff_memory_file.hpp"

namespace lumarix {

namespace {

// A row of at least this many bytes is a strip of its own, as libtiff's scanline writer makes
// them; narrower rows are gathered into strips of about kGatheredStripBytes, where a strip of a
// row or two would be too short for deflate to code well.
constexpr std::size_t kRowStripBytes = 4096;
constexpr std::size_t kGatheredStripBytes = 256 * 1024;
// libtiff's own choice for its default Deflate quality when it compresses with libdeflate.
constexpr int kLevel = 7;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One thread's compressor and buffers.
struct StripCompressor {
    // Allocation can give null; compress_strip tests for it before use.
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor{
        libdeflate_alloc_compressor(kLevel)};
    // Kept between strips so that their capacity is reused.
    std::vector<std::uint8_t> differences, out;
};

// Each sample less the same sample of the pixel to its left (horizontal differencing, modulo
// the sample's range), 16-bit samples least significant byte first.
void difference_row(const PixelRows& rows, int y, std::uint8_t* out) {
    const auto n = static_cast<std::size_t>(rows.channels);
    const std::size_t samples = static_cast<std::size_t>(rows.width) * n;
    if (rows.bits == 8) {
        const std::uint8_t* row = rows.row(y);
        // The first pixel has no left neighbour and is stored as it is.
        std::copy(row, row + std::min<std::size_t>(n, samples), out);
        for (std::size_t i = n; i < samples; ++i) {
            // The cast wraps modulo 256: 5 after 250 is stored as 11, and a reader recovers 250 +
            // 11 = 261, which is 5 again.
            out[i] = static_cast<std::uint8_t>(row[i] - row[i - n]);
        }
        return;
    }
    const auto* row = reinterpret_cast<const std::uint16_t*>(rows.row(y));
    for (std::size_t i = 0; i < samples; ++i) {
        const auto d = static_cast<std::uint16_t>(i < n ? row[i] : row[i] - row[i - n]);
        // The bytes are split by hand, so they do not depend on the machine's order. libtiff does
        // not swap raw strips, so the file itself must be little-endian to match.
        out[2 * i] = static_cast<std::uint8_t>(d & 0xff);
        out[2 * i + 1] = static_cast<std::uint8_t>(d >> 8);
    }
}

std::vector<std::uint8_t> compress_strip(const PixelRows& rows, int first, int last,
                                         StripCompressor& c) {
    if (!c.compressor) throw std::bad_alloc();
    const std::size_t row_bytes = rows.row_bytes();
    c.differences.resize(row_bytes * static_cast<std::size_t>(last - first));
    for (int y = first; y < last; ++y) {
        difference_row(rows, y,
                       c.differences.data() + row_bytes * static_cast<std::size_t>(y - first));
    }
    // With room for the worst case, a result of 0 below cannot mean that the output buffer was too
    // small.
    c.out.resize(libdeflate_zlib_compress_bound(c.compressor.get(), c.differences.size()));
    const std::size_t made = libdeflate_zlib_compress(
        c.compressor.get(), c.differences.data(), c.differences.size(), c.out.data(), c.out.size());
    if (made == 0) throw EncodeError("libdeflate could not compress a TIFF strip");
    // Returns a copy of just the bytes made, leaving the larger work buffer with the compressor
    // for the next strip.
    return {c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(made)};
}

void set_field(TiffMemoryFile& file, ttag_t tag, unsigned value) {
    if (TIFFSetField(file.handle(), tag, value) != 1) {
        throw EncodeError("libtiff refused a TIFF field: " + file.error());
    }
}

}  // namespace

// 1000 pixels of 8-bit R,G,B make 3000 bytes a row, so 262144 / 3000 = 87 rows share a strip, or
// all rows of a lower image. At 1366 pixels a row has 4098 bytes and stands alone. Width and
// height must be at least 1, as the row size is a divisor.
int tiff_rows_per_strip(const PixelRows& rows) {
    if (rows.row_bytes() >= kRowStripBytes) return 1;
    const std::size_t fit = kGatheredStripBytes / rows.row_bytes();
    return static_cast<int>(std::clamp<std::size_t>(fit, 1, static_cast<std::size_t>(rows.height)));
}

std::vector<std::uint8_t> encode_tiff(const PixelRows& rows, int workers,
                                      std::span<const std::uint8_t> icc, FileProgress* progress) {
    const int strip_rows = tiff_rows_per_strip(rows);
    // Rounds up: 200 rows in strips of 87 make 3 strips, the last of 26 rows.
    const std::size_t strips = (static_cast<std::size_t>(rows.height) + strip_rows - 1) /
                               static_cast<std::size_t>(strip_rows);
    // Each job fills the slot of its own strip, so no lock is needed and the order of completion
    // does not matter.
    std::vector<std::vector<std::uint8_t>> compressed(strips);
    add_parts_total(progress, static_cast<std::int64_t>(strips));
    run_encode_jobs(
        strips, workers, [] { return StripCompressor{}; },
        [&](StripCompressor& c, std::size_t s) {
            // A stop is noticed between strips; one already being compressed is finished first.
            if (progress && progress->stop.stop_requested()) throw WriteStopped();
            const int first = static_cast<int>(s) * strip_rows;
            compressed[s] =
                compress_strip(rows, first, std::min(rows.height, first + strip_rows), c);
            add_parts_done(progress);
        });

    // The header, the directory and its arrays of strip offsets and lengths take the rest.
    std::size_t size = 1024 + strips * 16 + icc.size();
    for (const auto& strip : compressed) size += strip.size();
    TiffMemoryFile file(size);
    set_field(file, TIFFTAG_IMAGEWIDTH, static_cast<unsigned>(rows.width));
    set_field(file, TIFFTAG_IMAGELENGTH, static_cast<unsigned>(rows.height));
    set_field(file, TIFFTAG_BITSPERSAMPLE, static_cast<unsigned>(rows.bits));
    set_field(file, TIFFTAG_SAMPLESPERPIXEL, static_cast<unsigned>(rows.channels));
    set_field(file, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    set_field(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    set_field(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // These two fields must match compress_strip, since libtiff neither compresses nor differences
    // raw strips. The compression comes first because the predictor field belongs to the codec it
    // selects.
    set_field(file, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    set_field(file, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    set_field(file, TIFFTAG_ROWSPERSTRIP, static_cast<unsigned>(strip_rows));
    if (rows.channels == 4) {
        // Tells readers that the colours are not multiplied by the fourth sample.
        const std::uint16_t unassociated[1] = {EXTRASAMPLE_UNASSALPHA};
        if (TIFFSetField(file.handle(), TIFFTAG_EXTRASAMPLES, 1, unassociated) != 1) {
            throw EncodeError("libtiff refused the alpha sample: " + file.error());
        }
    }
    if (!icc.empty() && TIFFSetField(file.handle(), TIFFTAG_ICCPROFILE,
                                     static_cast<std::uint32_t>(icc.size()), icc.data()) != 1) {
        throw EncodeError("libtiff refused the colour profile: " + file.error());
    }
    for (std::size_t s = 0; s < strips; ++s) {
        std::vector<std::uint8_t>& strip = compressed[s];
        const auto length = static_cast<tmsize_t>(strip.size());
        if (TIFFWriteRawStrip(file.handle(), static_cast<std::uint32_t>(s), strip.data(), length) !=
            length) {
            throw EncodeError("libtiff could not write a TIFF strip: " + file.error());
        }
        // Swapping with an empty vector releases the memory, which clear() would keep. The
        // compressed strips thus shrink away as the file grows.
        std::vector<std::uint8_t>().swap(strip);
    }
    return file.finish();
}

}  // namespace lumarix
