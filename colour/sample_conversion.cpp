/*
 * Converts interleaved RGB samples to separate Lab planes and back, pixel by pixel. Forward,
 * samples are decoded to linear light, multiplied by the profile's matrix, divided by the white
 * point and passed through lab_f; backward, linear_rgb_of_lab undoes the Lab steps and encode
 * applies the curve.
 */
#include "colour/sample_conversion.hpp"

#include <cmath>

#include "colour/lab_inverse.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

double lab_f(double t) {
    // At t = 0 the straight part gives 16 / 116, which the -16 in L brings back to 0.
    return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0;
}

}  // namespace

void rgb_samples_to_lab(const float* rgb, int n, Profile profile, float* L, float* a, float* b) {
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    for (int i = 0; i < n; ++i) {
        double lin[3];
        for (int c = 0; c < 3; ++c) lin[c] = decode(profile, static_cast<double>(rgb[3 * i + c]));
        const double x = (m[0][0] * lin[0] + m[0][1] * lin[1] + m[0][2] * lin[2]) / kWhiteX;
        const double y = (m[1][0] * lin[0] + m[1][1] * lin[1] + m[1][2] * lin[2]) / kWhiteY;
        const double z = (m[2][0] * lin[0] + m[2][1] * lin[1] + m[2][2] * lin[2]) / kWhiteZ;
        const double fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
        L[i] = static_cast<float>(116.0 * fy - 16.0);
        a[i] = static_cast<float>(500.0 * (fx - fy));
        b[i] = static_cast<float>(200.0 * (fy - fz));
    }
}

void lab_to_rgb_samples(const float* L, const float* a, const float* b, int n, Profile profile,
                        float* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    for (int i = 0; i < n; ++i) {
        const LinearRgb linear = linear_rgb_of_lab(L[i], a[i], b[i], inv);
        const double lin[3] = {linear.r, linear.g, linear.b};
        for (int c = 0; c < 3; ++c) {
            // encode returns code values up to 255, hence the division. Negative channels and NaN
            // become 0 before the curve's pow sees them.
            rgb[3 * i + c] = encode(profile, lin[c] > 0.0 ? lin[c] : 0.0) / 255.0f;
        }
    }
}

}  // namespace lumarix
