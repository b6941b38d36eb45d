#pragma once
// Writes TGA files of every kind the decoder takes, for the tests.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "colour/rgb_image.hpp"

namespace lumarix::test {

enum class TgaKind {
    TrueColour24,
    TrueColour32,  // with an alpha channel
    Grey8,
    Mapped24,  // 8-bit indices into a 24-bit colour map
    Mapped32,  // 8-bit indices into a 32-bit colour map with alpha
};

struct TgaVariant {
    TgaKind kind;
    bool run_length;
    bool top_origin;
    bool right_to_left = false;
    std::string name() const;
};

inline void PrintTo(const TgaVariant& variant, std::ostream* out) {
    *out << variant.name();
}

// `image` as a TGA file of `variant`. For Grey8 the image's red channel is stored; for the
// mapped kinds the image may hold at most 256 colours. Alpha values are set to a pattern that
// differs from the colour values.
std::vector<std::uint8_t> make_tga(const RgbImage& image, const TgaVariant& variant);

// The image as the decoder should return it for `kind` (grey repeated in three channels).
RgbImage expected_tga_pixels(const RgbImage& image, TgaKind kind);

}  // namespace lumarix::test
