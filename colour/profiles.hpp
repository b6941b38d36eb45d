#pragma once
// The three RGB colour profiles: keys, RGB-to-XYZ matrices and the reference white.

#include <array>
#include <string_view>

namespace lumarix {

enum class Profile { sRGB = 0, AdobeRGB = 1, ProPhoto = 2 };

using Matrix3 = std::array<std::array<double, 3>, 3>;

// Rows give X, Y, Z; columns take linear R, G, B.
struct ProfileMatrix {
    std::string_view key;
    Matrix3 m;
};

inline constexpr std::array<ProfileMatrix, 3> M_RGB2XYZ = {{
    {"sRGB",
     {{{0.4124564, 0.3575761, 0.1804375},
       {0.2126729, 0.7151522, 0.072175},
       {0.0193339, 0.119192, 0.9503041}}}},
    {"AdobeRGB",
     {{{0.5767309, 0.185554, 0.1881852},
       {0.2973769, 0.6273491, 0.0752741},
       {0.0270343, 0.0706872, 0.9911085}}}},
    {"ProPhoto",
     {{{0.7976749, 0.1351917, 0.0313534}, {0.2880402, 0.7118741, 8.57e-05}, {0.0, 0.0, 0.82521}}}},
}};

// One D65 white for all three profiles (the ProPhoto matrix is not adapted to it).
inline constexpr double kWhiteX = 0.95047;
inline constexpr double kWhiteY = 1.0;
inline constexpr double kWhiteZ = 1.08883;
inline constexpr double kLabEpsilon = 0.008856;
inline constexpr double kLabKappa = 903.3;

// "sRGB", "AdobeRGB" or "ProPhoto"; anything else throws std::invalid_argument.
Profile profile_from_key(std::string_view key);
// The key of a profile: profile_from_key(profile_key(p)) == p.
std::string_view profile_key(Profile profile);

const Matrix3& rgb_to_xyz_matrix(Profile profile);
// The 3 x 3 inverse of the profile's matrix, in double precision.
const Matrix3& xyz_to_rgb_matrix(Profile profile);
Matrix3 invert(const Matrix3& m);

}  // namespace lumarix
