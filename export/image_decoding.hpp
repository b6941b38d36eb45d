#pragma once
// Decoding image files to RgbImage.
//
// Files are read by content, not by name: whatever OpenCV reads in its default colour mode
// (EXIF orientation applied, alpha dropped, grey repeated, deeper samples reduced to 8 bits),
// and TGA, which OpenCV does not read. A TIFF is read from its first page (the notes say so when
// it has more); one of floating-point or complex samples is refused as of a kind not supported.
// Failures throw ImageDecodeError with the reason.
//
// JPEG files are read by our own reader (export/jpeg_decoder.hpp), which gives OpenCV's samples
// for a whole file and refuses a cut or damaged one. PNG and TIFF files of the common kinds are
// read by our own readers (export/png_decoder.hpp, export/tiff_decoder.hpp), to the same
// samples; the rest by OpenCV.
//
// decode_image_file gives the numbers as stored. decode_in_profile gives them in a working
// profile, read through the profile the file carries (export/carried_profile.hpp,
// colour/icc_conversion.hpp): a file that carries none, or one the same as the working
// profile, gives the same numbers as decode_image_file, bit for bit; another is converted and
// rounded back to 8 bits.
//
// decode_samples_* read a file at the precision it holds: a PNG or TIFF of 16-bit samples, or a
// TIFF of 32-bit floating-point ones, gives a DeepImage (grey repeated, alpha dropped, colours
// as stored, no sample reduced); any other file gives what decode_image_* give, bit for bit.
// The same limits hold and the same damage is refused with the same messages; a deep file that
// our readers leave (interlaced, an EXIF orientation, TIFF layouts they do not take) is checked
// by the 8-bit reading and then read at 16 bits by OpenCV, its orientation applied.
// decode_samples_in_profile converts a deep image through a carried profile at float
// precision, back to its own kind of samples.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "colour/deep_image.hpp"
#include "colour/icc_conversion.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "export/decode_error.hpp"
#include "export/decode_limits.hpp"
#include "export/decode_notes.hpp"
#include "export/png_decoder.hpp"

namespace lumarix {

// Decodes the file at `path` (any characters in its name), on up to `workers` threads (0: the
// logical processors). What the decoder has to say about the file is added to `notes` when given.
RgbImage decode_image_file(const std::filesystem::path& path, const DecodeLimits& limits = {},
                           int workers = 0, DecodeNotes* notes = nullptr);

// Decodes an image file held in memory.
// With `progress`, our PNG reader counts its rows there (see export/file_progress.hpp); the other
// readers leave it at 0. The samples are the same with or without it.
RgbImage decode_image_bytes(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {},
                            int workers = 0, DecodeNotes* notes = nullptr,
                            FileProgress* progress = nullptr);

// An image in the working profile, and what became of the profile its file carried.
struct DecodedImage {
    RgbImage image;
    InputColour colour;
};

// Decodes the file at `path` and brings it into `working`; a conversion runs on up to
// `workers` threads (0: the logical processors), as does the decoding.
DecodedImage decode_in_profile(const std::filesystem::path& path, Profile working,
                               const DecodeLimits& limits = {}, int workers = 0,
                               DecodeNotes* notes = nullptr, FileProgress* progress = nullptr);
DecodedImage decode_bytes_in_profile(std::span<const std::uint8_t> bytes, Profile working,
                                     const DecodeLimits& limits = {}, int workers = 0,
                                     DecodeNotes* notes = nullptr,
                                     FileProgress* progress = nullptr);

ImageSamples decode_samples_file(const std::filesystem::path& path, const DecodeLimits& limits = {},
                                 int workers = 0, DecodeNotes* notes = nullptr);
ImageSamples decode_samples_bytes(std::span<const std::uint8_t> bytes,
                                  const DecodeLimits& limits = {}, int workers = 0,
                                  DecodeNotes* notes = nullptr, FileProgress* progress = nullptr);

// Whether decode_samples_bytes gives a DeepImage for `bytes`: a PNG or TIFF of samples of more
// than 8 bits, told from its header alone (a damaged file may still fail to decode).
bool bytes_hold_deep_samples(std::span<const std::uint8_t> bytes);

struct DecodedSamples {
    ImageSamples image;
    InputColour colour;
};
DecodedSamples decode_samples_in_profile(const std::filesystem::path& path, Profile working,
                                         const DecodeLimits& limits = {}, int workers = 0,
                                         DecodeNotes* notes = nullptr,
                                         FileProgress* progress = nullptr);
DecodedSamples decode_samples_bytes_in_profile(std::span<const std::uint8_t> bytes, Profile working,
                                               const DecodeLimits& limits = {}, int workers = 0,
                                               DecodeNotes* notes = nullptr,
                                               FileProgress* progress = nullptr);

// The bytes of the file at `path`, read as decode_image_file reads them: a regular file only.
// Throws ImageDecodeError.
std::vector<std::uint8_t> read_image_file(const std::filesystem::path& path);

// The bytes of an 8-bit R,G,B PNG file read in `working` as decode_bytes_in_profile reads them,
// the rows handed on in order as they are final (decode_png_rgb8_in_order): for a file whose
// samples the working profile takes as they are. nullopt for any other file, and for one found
// damaged on the way, which the caller then reads the usual way from the file as it was (`file`
// may have changed), to its samples or to the reason it is refused. Throws ImageDecodeError for
// what the checks before decoding refuse, as decode_bytes_in_profile does.
std::optional<DecodedImage> decode_png_in_order_in_profile(std::vector<std::uint8_t>& file,
                                                           Profile working,
                                                           const DecodeLimits& limits, int workers,
                                                           const RowsFinal& rows_final);

}  // namespace lumarix
