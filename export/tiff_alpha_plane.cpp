/*
 * Reads scanlines from top to bottom and gathers one sample of each pixel into a single-channel
 * matrix. The layout is checked before a row is read, so the byte arithmetic in the loop covers
 * just 8-bit and 16-bit interleaved samples. A refused layout or a failed row gives an empty
 * matrix, never a partly filled one.
 */
#include "export/tiff_alpha_plane.hpp"

#include <tiffio.h>

#include <cstring>
#include <vector>

#include "export/tiff_memory_reader.hpp"

namespace lumarix {

cv::Mat read_tiff_alpha_sample(std::span<const std::uint8_t> bytes) {
    const TiffMemoryReader reader(bytes);
    TIFF* tif = reader.handle();
    if (!tif || TIFFIsTiled(tif)) return {};
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1) {
        return {};
    }
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if ((bits != 8 && bits != 16) || samples < 2 || planar != PLANARCONFIG_CONTIG || width == 0 ||
        height == 0 || width > INT32_MAX || height > INT32_MAX) {
        return {};
    }
    const tmsize_t line = TIFFScanlineSize(tif);
    // Guards the indexing below: a row of 10 pixels with 4 samples of 16 bits needs 10 * 4 * 2 =
    // 80 bytes.
    const std::size_t needed = std::size_t{width} * samples * (bits / 8);
    if (line <= 0 || static_cast<std::size_t>(line) < needed) return {};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(line));
    cv::Mat alpha(static_cast<int>(height), static_cast<int>(width),
                  bits == 16 ? CV_16UC1 : CV_8UC1);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y) != 1) return {};
        const int y_at = static_cast<int>(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            // Byte offset of the pixel's last sample: with 4 samples of 16 bits, x = 2 gives (2 *
            // 4 + 3) * 2 = 22.
            const std::size_t at = (std::size_t{x} * samples + samples - 1) * (bits / 8);
            if (bits == 16) {
                std::uint16_t v = 0;
                std::memcpy(&v, row.data() + at, 2);  // libtiff gives the machine's order
                alpha.at<std::uint16_t>(y_at, static_cast<int>(x)) = v;
            } else {
                alpha.at<std::uint8_t>(y_at, static_cast<int>(x)) = row[at];
            }
        }
    }
    return alpha;
}

}  // namespace lumarix
