#pragma once
// Reading image files with the reference libraries directly (libpng, libtiff) and with
// ImageMagick, to check what the encoders write.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace lumarix::test {

// An R,G,B image (CV_8UC3 or CV_16UC3, samples in the machine's order) decoded by libpng.
// Throws std::runtime_error with libpng's reason when it refuses the file.
cv::Mat decode_with_libpng(std::span<const std::uint8_t> png);

// The same, decoded by libtiff (scanline by scanline, so its predictor and codec are used).
cv::Mat decode_with_libtiff(const std::filesystem::path& tiff);

// The fields of a TIFF's first directory that the encoder sets, as libtiff reads them.
struct TiffFields {
    std::uint32_t width = 0, height = 0, rows_per_strip = 0, strips = 0;
    std::uint16_t bits = 0, samples = 0, compression = 0, predictor = 0, photometric = 0,
                  planar = 0;
};
TiffFields tiff_fields(const std::filesystem::path& tiff);

// The samples of the image file at `path` as ImageMagick's convert reads them, `bits` deep;
// nullopt when convert is not installed.
std::optional<cv::Mat> decode_with_imagemagick(const std::filesystem::path& path, int bits);

// A PNG's chunks in order. Throws std::runtime_error for a chunk cut short or whose CRC is wrong.
struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
};
std::vector<PngChunk> png_chunks(std::span<const std::uint8_t> png);

// The image data of a PNG (its IDAT chunks joined) inflated, with zlib checking the stream's
// Adler-32. Throws std::runtime_error when zlib refuses it or it does not hold exactly
// `expected` bytes.
std::vector<std::uint8_t> inflate_png_data(std::span<const std::uint8_t> png, std::size_t expected);

}  // namespace lumarix::test
