#pragma once
// Reading targets and writing results for lumarix-match, through the export module.

#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "colour/deep_image.hpp"
#include "colour/icc_conversion.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "export/alpha_plane.hpp"
#include "export/decode_notes.hpp"
#include "export/formats.hpp"

namespace lumarix::cli {

struct OutputFormat {
    const FormatRecord* record = nullptr;
    int bits = 8;
    int quality = 95;
};

// The export record for a --format name or a file extension, any letter case: the encoder's
// name ("png", "jpeg", ...) or an extension of its save filter ("jpg", ".tiff", ...). Null when
// no record matches.
const FormatRecord* format_for_name(std::string_view name_or_extension);

// "png, jpeg, tiff, tga or bmp": the names that --format takes.
std::string format_names();

// For the extension of an image format that lumarix-match cannot write (".webp", ".GIF", ...),
// the format's name ("WebP", "GIF"); empty for any other extension, a writable one included.
std::string_view unwritable_image_format(std::string_view extension);

// Reads the file in the working profile, through the profile it carries. `note`, when given, is
// set to the line for standard error that says which profile it carried and what became of it
// (taken as the working profile, converted, or ignored and why); empty for a file that carried
// none.
// Throws std::runtime_error with the reason when the file cannot be read or decoded.
RgbImage read_image(const std::string& path, Profile working, int workers,
                    std::string* note = nullptr);
// The same at the file's own precision (export/image_decoding.hpp's decode_samples_*): a deep
// image for a 16-bit PNG or TIFF or a float TIFF, else read_image's 8-bit image.
ImageSamples read_samples(const std::string& path, Profile working, int workers,
                          std::string* note = nullptr);
// An image and its alpha plane (null when it has none).
struct ImageWithAlpha {
    RgbImage image;
    AlphaPlane alpha;
};
// read_image, keeping the file's alpha plane beside the colours (export/alpha_decoding.hpp).
ImageWithAlpha read_image_with_alpha(const std::string& path, Profile working, int workers,
                                     std::string* note = nullptr);

// read_samples, keeping the file's alpha plane beside the samples (null when it has none).
struct SamplesWithAlpha {
    ImageSamples samples;
    AlphaPlane alpha;
};
SamplesWithAlpha read_samples_with_alpha(const std::string& path, Profile working, int workers,
                                         std::string* note = nullptr);

// The note of read_image for a file read with `decoding` said of it and `colour` become of its
// profile.
std::string read_note(const std::string& path, Profile working, const DecodeNotes& decoding,
                      const InputColour& colour);
// A statistics mask: the image at `path` as grey (its levels as stored, through no profile), in
// (255) where it is at least half and out (0) elsewhere. Throws as read_image does.
std::shared_ptr<const cv::Mat> read_mask(const std::string& path);

// Throws std::runtime_error with the reason; a file already at `path` survives a failure. PNG
// and TIFF are encoded on up to `workers` threads (0: the logical processors). A 16-bit PNG that
// cannot be encoded is written at 8 bits, with the fallback line on `console` (standard error).
// PNG, JPEG and TIFF carry `profile`, the working profile the image was made in.
void write_image(const std::string& path, const RgbImage& image, const OutputFormat& format,
                 int workers, Profile profile, std::ostream& console = std::cerr);
// The same for a 16-bit result (CV_16UC3), written at 16 bits with `alpha` (null for none)
// where the format holds it (export/alpha_encoding.hpp's write_16bit_image_with_alpha).
void write_16bit_image(const std::string& path, const cv::Mat& rgb16, const AlphaPlane& alpha,
                       const OutputFormat& format, int workers, Profile profile,
                       std::ostream& console = std::cerr);

// write_image with `alpha` (null for none) written where the format holds it
// (export/alpha_encoding.hpp); without alpha, the bytes of write_image.
void write_image_with_alpha(const std::string& path, const RgbImage& image, const AlphaPlane& alpha,
                            const OutputFormat& format, int workers, Profile profile,
                            std::ostream& console = std::cerr);

}  // namespace lumarix::cli
