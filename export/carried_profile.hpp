#pragma once
// Finding the colour profile an image file carries, from its bytes, beside its decoding.
//
// PNG: the iCCP chunk; else the sRGB chunk (the engine's sRGB profile); else the gAMA and cHRM
// chunks together (a profile made from them); a gAMA alone says nothing of the primaries and
// is not used. Only chunks before the image data count. JPEG: the APP2 "ICC_PROFILE" segments
// before the first scan, joined in the order of their numbers, which must run from 1 to their
// count once each. TIFF: tag 34675 of the first directory. TGA and BMP carry none here.
//
// What is found is not judged here (colour/icc_conversion.hpp does): only a profile that
// cannot be taken out of the file (segments missing, an iCCP chunk that does not inflate or
// inflates past kMaxIccBytes, a tag past the end of the file) is reported as damage.

#include <cstdint>
#include <span>

#include "colour/icc_conversion.hpp"

namespace lumarix {

CarriedProfile read_carried_profile(std::span<const std::uint8_t> file);

}  // namespace lumarix
