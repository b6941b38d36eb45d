#pragma once
// Reads an image's size from the header of a PNG, JPEG, TIFF, BMP or TGA file, before decoding.

#include <climits>
#include <cstdint>
#include <optional>
#include <span>

#include "export/formats.hpp"

namespace lumarix {

struct ImageSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    // width x height, or the largest value when that would not fit.
    std::int64_t pixels() const {
        if (width > 0 && height > INT64_MAX / width) return INT64_MAX;
        return width * height;
    }
};

// The kinds of file handed to OpenCV, told by their first bytes; nullopt for any other (TGA,
// which has no signature, among them).
std::optional<FileType> signature_kind(std::span<const std::uint8_t> bytes);

// The size the header declares, or nullopt when the header is of another kind or too short to
// tell. The rest of the file is not checked.
std::optional<ImageSize> read_image_size(std::span<const std::uint8_t> bytes);

// The number of scans (start-of-scan markers) in a JPEG file. Each scan of a progressive JPEG
// makes the decoder pass over the whole image again.
int count_jpeg_scans(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
