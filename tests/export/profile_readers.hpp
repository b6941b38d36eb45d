#pragma once
// What the reference libraries read of a file's colour profile: libpng, libtiff and libjpeg,
// each by its own calls, to check what the writers embed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumarix::test {

struct PngColourInfo {
    bool srgb = false;  // an sRGB chunk that libpng accepted
    std::optional<int> srgb_intent;
    std::string iccp_name;  // empty when libpng found no profile it accepts
    std::vector<std::uint8_t> icc;
    std::string warnings;  // what libpng said along the way
};
// Throws std::runtime_error when libpng refuses the file.
PngColourInfo png_colour_with_libpng(std::span<const std::uint8_t> png);

// Tag 34675 of the first directory as libtiff reads it; empty when there is none.
std::vector<std::uint8_t> tiff_icc_with_libtiff(const std::filesystem::path& tiff);

// The profile libjpeg assembles from the APP2 segments (jpeg_read_icc_profile); nullopt when it
// finds none or refuses them. Throws std::runtime_error when libjpeg cannot read the header.
std::optional<std::vector<std::uint8_t>> jpeg_icc_with_libjpeg(std::span<const std::uint8_t> jpeg);

}  // namespace lumarix::test
