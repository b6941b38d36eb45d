#pragma once
// Reading targets and writing results for lumarix-match.

#include <string>

#include "colour/rgb_image.hpp"

namespace lumarix::cli {

struct OutputFormat {
    std::string name;  // png, jpeg, tiff, tga or bmp
    std::string ext;   // with its leading point
    int bits = 8;
    int quality = 95;
};

// "png", "jpeg", ... for a --format name or a file extension; empty when unknown.
std::string format_name_for(const std::string& name_or_extension);
std::string extension_of_format(const std::string& format_name);
bool format_supports_16_bits(const std::string& format_name);

// Throws std::runtime_error with the reason when the file cannot be read or decoded.
RgbImage read_image(const std::string& path);
// Throws std::runtime_error with the reason; leaves no partial file behind.
void write_image(const std::string& path, const RgbImage& image, const OutputFormat& format);

}  // namespace lumarix::cli
