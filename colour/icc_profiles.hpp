#pragma once
// ICC profiles of the three working profiles, for the files a match writes to carry.
//
// Each is made with Little CMS from the engine's own definitions: the primaries and the white
// of its RGB-to-XYZ matrix (colour/profiles.hpp; the white is the matrix's row sums, D65 for
// sRGB and Adobe RGB, D50 for ProPhoto) and its decode curve (colour/transfer_curves.hpp).
// They are display-class matrix and curve profiles of version 2.1, the version every reader
// takes; Little CMS adapts the colorants to the D50 of the profile connection space with the
// Bradford transform and records it in a `chad` tag. The bytes are the same in every run.

#include <cstdint>
#include <span>
#include <string_view>

#include "colour/profiles.hpp"

namespace lumarix {

// The profile's description tag, as readers show it.
std::string_view working_profile_description(Profile profile);

// The ICC bytes of the profile, made once per process.
std::span<const std::uint8_t> working_profile_icc(Profile profile);

// An 8-bit code value's linear light by the engine's decode curve, as the profile's curve
// holds it: sRGB and ProPhoto as parametric curves (sampled by Little CMS into the 'curv' tag
// of a version 2 profile), Adobe RGB as the single gamma 563/256 (2.19921875).
struct CurveParameters {
    int type;          // Little CMS parametric type: 1 a gamma, 4 a gamma with a linear foot
    double params[5];  // as cmsBuildParametricToneCurve takes them: g, a, b, c, d
};
CurveParameters working_profile_curve(Profile profile);

}  // namespace lumarix
