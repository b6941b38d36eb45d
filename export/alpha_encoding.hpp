#pragma once
// Writing an image with its alpha plane.
//
// PNG (colour type 6), TIFF (a fourth sample marked as unassociated alpha) and TGA (32 bits) hold
// the alpha beside the colours; JPEG and BMP cannot, and are written as R,G,B. The alpha is
// written at the file's depth (export/alpha_plane.hpp's alpha_at_depth): to the bit what was
// read when the depths agree. Without an alpha plane every write is that of write_image
// (export/image_writing.hpp), byte for byte.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <stop_token>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "colour/rgb_image.hpp"
#include "export/alpha_plane.hpp"
#include "export/file_progress.hpp"
#include "export/formats.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

// Whether files of `type` can hold an alpha channel.
bool format_holds_alpha(FileType type);

// The R,G,B,A file bytes of `image` and `alpha` (CV_8UC1 or CV_16UC1, of the image's size) in
// `type`, which must hold alpha, at `bits` (16 for PNG and TIFF only): the colours as
// encode_8bit or encode_16bit take them (16 bits as v * 257), carrying `profile` where the
// format can. Throws EncodeError.
std::vector<std::uint8_t> encode_with_alpha(const RgbImage& image, const cv::Mat& alpha,
                                            FileType type, int bits, int workers = 0,
                                            EmbeddedProfile profile = {},
                                            FileProgress* progress = nullptr);

// write_image with an alpha plane: with a null `alpha`, or a format that cannot hold it, exactly
// write_image; otherwise the R,G,B,A file of encode_with_alpha, a 16-bit PNG that cannot be made
// falling back to 8 bits with write_image's fallback line on `console`. `progress` as for
// write_image.
void write_image_with_alpha(const RgbImage& image, const AlphaPlane& alpha,
                            const std::filesystem::path& path, const FormatRecord& record,
                            bool want_16bit, double quality, std::ostream& console, int workers = 0,
                            EmbeddedProfile profile = {}, const std::stop_token& stop = {},
                            FileProgress* progress = nullptr);

// write_16bit_image (export/image_writing.hpp) with an alpha plane: the 16-bit colours `rgb16`
// (CV_16UC3) as they are, beside the alpha at 16 bits, in a PNG or TIFF; TGA takes both at 8
// bits, and a format that cannot hold alpha, or a null `alpha`, gives write_16bit_image's file.
void write_16bit_image_with_alpha(const cv::Mat& rgb16, const AlphaPlane& alpha,
                                  const std::filesystem::path& path, const FormatRecord& record,
                                  double quality, std::ostream& console, int workers = 0,
                                  EmbeddedProfile profile = {}, const std::stop_token& stop = {},
                                  FileProgress* progress = nullptr);

}  // namespace lumarix
