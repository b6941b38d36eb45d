#pragma once
// Lab back to linear R, G, B for one value: the formula every Lab-to-RGB path evaluates, the
// inverse Lab function in single precision and the matrix in double, so that the 8-bit rows,
// the deep rows and the per-sample conversion give the same linear values.

#include "colour/profiles.hpp"

namespace lumarix {

// The inverse of the Lab function f.
inline float lab_g(float t) {
    const float cube = t * t * t;
    const float linear = (116.0f * t - 16.0f) / 903.3f;
    return cube > 0.008856f ? cube : linear;
}

struct LinearRgb {
    double r, g, b;  // of any sign: outside the profile's gamut below 0 or above 1
};

// `inv`: the profile's XYZ-to-RGB matrix (xyz_to_rgb_matrix).
inline LinearRgb linear_rgb_of_lab(float L, float a, float b, const Matrix3& inv) {
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = a / 500.0f + fy;
    const float fz = fy - b / 200.0f;
    const double X = static_cast<double>(lab_g(fx) * static_cast<float>(kWhiteX));
    const double Y = static_cast<double>(lab_g(fy));
    const double Z = static_cast<double>(lab_g(fz) * static_cast<float>(kWhiteZ));
    return {inv[0][0] * X + inv[0][1] * Y + inv[0][2] * Z,
            inv[1][0] * X + inv[1][1] * Y + inv[1][2] * Z,
            inv[2][0] * X + inv[2][1] * Y + inv[2][2] * Z};
}

}  // namespace lumarix
