#pragma once
// Writing an image file in an export format.

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <stop_token>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "colour/rgb_image.hpp"
#include "export/file_progress.hpp"
#include "export/formats.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

// The line written to the console when a 16-bit PNG could not be encoded; {} is the reason.
inline constexpr std::string_view kPngFallbackLine = "⚠️ PNG 16-bit fallback to 8-bit: {}";

// Writes an 8-bit image to `path` with the encoder of `record` (never chosen by the path's
// extension). `quality` is the JPEG quality setting, 10 to 100, read as a whole number; other
// formats ignore it. PNG and TIFF are encoded on up to `workers` threads (0: the logical
// processors), the same bytes for any count. PNG, JPEG and TIFF carry `profile`, the working
// profile the image was made in, when one is given. Throws EncodeError, FileWriteError or
// std::invalid_argument.
void save_img(const RgbImage& image, const std::filesystem::path& path, const FormatRecord& record,
              double quality, int workers = 0, EmbeddedProfile profile = {});

// The write of a save. With `want_16bit` and a record that supports 16 bits, the image is
// written with each value v as v * 257: TIFF with Deflate, PNG at zlib level 6. When the 16-bit
// PNG cannot be encoded (which takes more memory than 8 bits), the fallback line goes to
// `console` and the image is written at 8 bits by save_img; a 16-bit file that cannot be written
// is a FileWriteError, with no fallback. Otherwise the 8-bit image is written by save_img.
// `workers` and `profile` as for save_img, at either depth. When `stop` has been requested by
// the time the bytes are encoded, nothing is written and WriteStopped is thrown: the file that
// was there stays as it was. With `progress`, the PNG encoder counts its chunks there and stops
// between them once progress->stop is requested (WriteStopped, nothing written).
void write_image(const RgbImage& image, const std::filesystem::path& path,
                 const FormatRecord& record, bool want_16bit, double quality, std::ostream& console,
                 int workers = 0, EmbeddedProfile profile = {}, const std::stop_token& stop = {},
                 FileProgress* progress = nullptr);

// The write of a save of a 16-bit result (CV_16UC3 R,G,B, quantised from the matching's float
// values): written as it is where the record supports 16 bits, with write_image's fallback for a
// PNG that cannot be made; otherwise, and in that fallback, at 8 bits, each sample rounded to
// the nearest 8-bit value. Throws as write_image does, and std::invalid_argument for another
// type.
void write_16bit_image(const cv::Mat& rgb16, const std::filesystem::path& path,
                       const FormatRecord& record, double quality, std::ostream& console,
                       int workers = 0, EmbeddedProfile profile = {},
                       const std::stop_token& stop = {}, FileProgress* progress = nullptr);

}  // namespace lumarix
