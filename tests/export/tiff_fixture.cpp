/*
 * Builds TIFF files in memory through libtiff from the settings of a TiffKind. For each page,
 * make_tiff sets the tags, fills one buffer with samples and writes it as tiles or as rows;
 * TiffMemoryFile then hands over the bytes. The tags come before the data because libtiff lays out
 * and encodes by them. The generator is seeded once per call, so equal arguments give equal
 * samples while random pages differ from each other.
 */
#include "tests/export/tiff_fixture.hpp"

#include <tiffio.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "export/tiff_memory_file.hpp"

namespace lumarix::test {

// GoogleTest takes this as a parameter name, so it must be unique and hold only letters, digits
// and underscores: hence "none" for a negative `extra`. A field left out here would let two kinds
// clash.
std::string TiffKind::name() const {
    return std::string(grey ? "grey" : "rgb") + std::to_string(bits) + "_extra" +
           (extra < 0 ? std::string("none") : std::to_string(extra)) + "_compression" +
           std::to_string(compression) + "_predictor" + std::to_string(predictor) + "_" +
           std::to_string(width) + "x" + std::to_string(height) + "_rows" +
           std::to_string(rows_per_strip) + "_tile" + std::to_string(tile) + "_pages" +
           std::to_string(pages) + "_orientation" + std::to_string(orientation);
}

std::vector<std::uint8_t> make_tiff(const TiffKind& kind, unsigned seed, bool every_value) {
    TiffMemoryFile file;
    TIFF* tif = file.handle();
    std::mt19937 random(seed);
    const int samples = (kind.grey ? 1 : 3) + (kind.extra >= 0 ? 1 : 0);
    const int sample_bytes = kind.bits / 8;
    for (int page = 0; page < kind.pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kind.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kind.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, kind.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT,
                     kind.bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     kind.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, kind.compression);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, kind.orientation);
        // libtiff knows this tag only once a codec that has it, such as LZW or Deflate, is set, so
        // it must follow the compression.
        if (kind.predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, kind.predictor);
        if (kind.extra >= 0) {
            const std::uint16_t extra = static_cast<std::uint16_t>(kind.extra);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        if (kind.pages > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, kind.pages);
        }
        const std::size_t row_bytes =
            static_cast<std::size_t>(kind.width) * static_cast<std::size_t>(samples * sample_bytes);
        std::vector<std::uint8_t> image(row_bytes * static_cast<std::size_t>(kind.height));
        if (every_value && kind.bits == 16) {
            for (std::size_t i = 0; i < image.size() / 2; ++i) {
                // The index wraps at 65536, so a page needs at least that many samples to hold
                // every value.
                const auto v = static_cast<std::uint16_t>(i);
                std::memcpy(image.data() + 2 * i, &v, 2);
            }
        } else if (kind.bits == 32) {
            for (std::size_t i = 0; i < image.size() / 4; ++i) {
                // Remainders 0 to 999 give 0.0 to 1.0, both included; `every_value` changes
                // nothing at this depth.
                const float v = static_cast<float>(random() % 1000) / 999.0f;
                std::memcpy(image.data() + 4 * i, &v, 4);
            }
        } else {
            // Random 16-bit samples are made here too, as two independent bytes.
            for (auto& b : image)
                b = static_cast<std::uint8_t>(every_value ? &b - image.data() : random());
        }
        if (kind.tile > 0) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, kind.tile);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, kind.tile);
            std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(tif)));
            for (int ty = 0; ty < kind.height; ty += kind.tile) {
                for (int tx = 0; tx < kind.width; tx += kind.tile) {
                    // Edge tiles are stored full size, and the zeros clear what the tile before
                    // left. With 37x29 pixels and tiles of 16, the last tile starts at (32, 16)
                    // and receives 5 columns and 13 rows.
                    std::fill(tile.begin(), tile.end(), 0);
                    const std::size_t tile_row =
                        static_cast<std::size_t>(kind.tile) * samples * sample_bytes;
                    for (int y = 0; y < kind.tile && ty + y < kind.height; ++y) {
                        const int w = std::min(kind.tile, kind.width - tx);
                        std::memcpy(tile.data() + y * tile_row,
                                    image.data() + (ty + y) * row_bytes +
                                        static_cast<std::size_t>(tx) * samples * sample_bytes,
                                    static_cast<std::size_t>(w) * samples * sample_bytes);
                    }
                    if (TIFFWriteTile(tif, tile.data(), static_cast<std::uint32_t>(tx),
                                      static_cast<std::uint32_t>(ty), 0, 0) < 0) {
                        throw std::runtime_error("tile not written: " + file.error());
                    }
                }
            }
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kind.rows_per_strip);
            for (int y = 0; y < kind.height; ++y) {
                if (TIFFWriteScanline(tif, image.data() + static_cast<std::size_t>(y) * row_bytes,
                                      static_cast<std::uint32_t>(y), 0) < 0) {
                    throw std::runtime_error("row not written: " + file.error());
                }
            }
        }
        // Writing a directory starts an empty one, which is why every page sets all its tags
        // again. The last page's directory is still pending when finish() is called.
        if (page + 1 < kind.pages) TIFFWriteDirectory(tif);
    }
    return file.finish();
}

}  // namespace lumarix::test
