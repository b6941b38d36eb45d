#pragma once
// How a written file carries the working profile its numbers are in.
//
// PNG: the sRGB chunk (with gAMA and cHRM for readers that know only those) for sRGB, an iCCP
// chunk holding the profile otherwise. JPEG: the profile in APP2 "ICC_PROFILE" segments. TIFF:
// the profile in tag 34675 (written by the TIFF encoder). TGA and BMP carry none. The
// profiles are those of colour/icc_profiles.hpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "colour/profiles.hpp"
#include "export/formats.hpp"

namespace lumarix {

// The working profile a file is to carry, or none (the file says nothing of its colours).
using EmbeddedProfile = std::optional<Profile>;

// Whether files of `type` can carry a profile: PNG, JPEG and TIFF can, TGA and BMP cannot,
// so their readers take the numbers as sRGB whatever they were made in.
bool format_carries_profile(FileType type);

// True when a result made in `profile` and written as `type` would be shown wrongly: a format
// that carries no profile, and a profile other than sRGB.
bool profile_lost_in(FileType type, Profile profile);

struct PngChunk {
    std::array<char, 4> type;
    std::vector<std::uint8_t> data;
};

// The chunks that say `profile` in a PNG file, in the order they are written (before the
// image data).
std::vector<PngChunk> png_profile_chunks(Profile profile);

// The largest part of a profile that one APP2 segment holds.
inline constexpr std::size_t kJpegIccBytesPerSegment = 65519;

// `jpeg` with `icc` inserted as APP2 "ICC_PROFILE" segments (as many as it takes, numbered
// from 1) after the start of image and the JFIF segment when there is one. Throws
// std::invalid_argument when `jpeg` does not start as a JPEG file or `icc` needs more than 255
// segments.
std::vector<std::uint8_t> with_jpeg_icc(std::span<const std::uint8_t> jpeg,
                                        std::span<const std::uint8_t> icc);

}  // namespace lumarix
