#pragma once
// Encoding images into file bytes in memory, by format record (never by file name).

#include <cstdint>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "colour/failures.hpp"
#include "colour/rgb_image.hpp"
#include "export/file_progress.hpp"
#include "export/formats.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

// Raised when an image cannot be encoded.
class EncodeError : public ImageFileError {
  public:
    using ImageFileError::ImageFileError;
};

inline constexpr int kMinJpegQuality = 10;
inline constexpr int kMaxJpegQuality = 100;
inline constexpr int kDefaultJpegQuality = 95;

// The JPEG quality as a whole number: a fractional setting is truncated toward zero (87.6 gives
// 87). Throws std::invalid_argument outside 10..100.
int jpeg_quality(double quality);

// Encodes an 8-bit image with the encoder of `type`: JPEG at `quality` (see jpeg_quality) with
// optimised Huffman tables, PNG at zlib level 6 (encode_png), TIFF with Deflate (encode_tiff),
// TGA and BMP plain. PNG and TIFF are made on up to `workers` threads, 0 for the logical
// processors; their bytes do not depend on it. PNG, JPEG and TIFF carry `profile` when one is
// given (export/profile_embedding.hpp); TGA and BMP cannot. With `progress`, a PNG's chunks, a
// TIFF's strips and a JPEG's rows are counted there as they are made and the encoding stops
// between them (WriteStopped) once progress->stop is requested; the bytes are the same with or
// without it.
std::vector<std::uint8_t> encode_8bit(const RgbImage& image, FileType type, double quality,
                                      int workers = 0, EmbeddedProfile profile = {},
                                      FileProgress* progress = nullptr);

// Encodes a CV_16UC3 R,G,B image: PNG at zlib level 6 or TIFF with Deflate, on up to `workers`
// threads as encode_8bit, carrying `profile` as it does. Throws EncodeError for any other type.
std::vector<std::uint8_t> encode_16bit(const cv::Mat& rgb16, FileType type, int workers = 0,
                                       EmbeddedProfile profile = {},
                                       FileProgress* progress = nullptr);

}  // namespace lumarix
