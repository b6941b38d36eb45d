#pragma once
// Decoding an image file with its alpha plane: the colours exactly as decode_in_profile gives
// them (export/image_decoding.hpp), and the alpha as decode_alpha_plane reads it
// (export/alpha_plane.hpp).

#include <cstdint>
#include <filesystem>
#include <span>

#include "colour/profiles.hpp"
#include "export/alpha_plane.hpp"
#include "export/image_decoding.hpp"

namespace lumarix {

struct DecodedWithAlpha {
    RgbImage image;
    InputColour colour;
    AlphaPlane alpha;  // null for an image without alpha
};

DecodedWithAlpha decode_in_profile_with_alpha(const std::filesystem::path& path, Profile working,
                                              const DecodeLimits& limits = {}, int workers = 0,
                                              DecodeNotes* notes = nullptr,
                                              FileProgress* progress = nullptr);
DecodedWithAlpha decode_bytes_in_profile_with_alpha(std::span<const std::uint8_t> bytes,
                                                    Profile working,
                                                    const DecodeLimits& limits = {},
                                                    int workers = 0, DecodeNotes* notes = nullptr,
                                                    FileProgress* progress = nullptr);

}  // namespace lumarix
