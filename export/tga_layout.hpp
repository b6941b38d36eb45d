#pragma once
// Reads a TGA header and checks that the file holds every byte that its header declares.

#include <cstdint>
#include <span>
#include <string>

namespace lumarix {

struct TgaLayout {
    int width = 0;
    int height = 0;
    bool right_to_left = false;  // columns stored from the right
    bool run_length = false;
    bool colour_mapped = false;
};

// Describes `bytes` as a TGA file, or gives an empty `error` saying why it is none; the
// result's error is set when the header is malformed or the file ends before the palette or
// pixel data that the header declares.
struct TgaCheck {
    TgaLayout layout;
    std::string error;  // empty when the file is complete
    bool ok() const { return error.empty(); }
};

// True when the first bytes could start a TGA file (right size of header, known image kind).
bool looks_like_tga(std::span<const std::uint8_t> bytes);

TgaCheck check_tga(std::span<const std::uint8_t> bytes);

}  // namespace lumarix
