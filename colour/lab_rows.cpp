#include "colour/lab_rows.hpp"

#include <cmath>

#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

inline double lab_f(double t) {
    return t > kLabEpsilon ? std::cbrt(t) : (kLabKappa * t + 16.0) / 116.0;
}

inline float lab_g(float t) {
    const float cube = t * t * t;
    return cube > 0.008856f ? cube : (116.0f * t - 16.0f) / 903.3f;
}

struct Forward {
    const double* decode;
    const Matrix3& m;

    // f(x), f(y), f(z) of one pixel.
    inline void f_xyz(const std::uint8_t* px, double& fx, double& fy, double& fz) const {
        const double r = decode[px[0]], g = decode[px[1]], b = decode[px[2]];
        const double X = m[0][0] * r + m[0][1] * g + m[0][2] * b;
        const double Y = m[1][0] * r + m[1][1] * g + m[1][2] * b;
        const double Z = m[2][0] * r + m[2][1] * g + m[2][2] * b;
        fx = lab_f(X / kWhiteX);
        fy = lab_f(Y / kWhiteY);
        fz = lab_f(Z / kWhiteZ);
    }
    inline double f_y(const std::uint8_t* px) const {
        const double r = decode[px[0]], g = decode[px[1]], b = decode[px[2]];
        return lab_f((m[1][0] * r + m[1][1] * g + m[1][2] * b) / kWhiteY);
    }
};

}  // namespace

void rgb_row_to_lab(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a, float* b) {
    const Forward fw{decode_table(profile).data(), rgb_to_xyz_matrix(profile)};
    for (int i = 0; i < n; ++i) {
        double fx, fy, fz;
        fw.f_xyz(rgb + 3 * i, fx, fy, fz);
        L[i] = static_cast<float>(116.0 * fy - 16.0);
        a[i] = static_cast<float>(500.0 * (fx - fy));
        b[i] = static_cast<float>(200.0 * (fy - fz));
    }
}

void rgb_row_to_lightness(const std::uint8_t* rgb, int n, Profile profile, float* L) {
    const Forward fw{decode_table(profile).data(), rgb_to_xyz_matrix(profile)};
    for (int i = 0; i < n; ++i) L[i] = static_cast<float>(116.0 * fw.f_y(rgb + 3 * i) - 16.0);
}

void lab_row_to_rgb(const float* L, const float* a, const float* b, int n, Profile profile,
                    std::uint8_t* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    const EncodeTable& enc = EncodeTable::of(profile);
    const float white_x = static_cast<float>(kWhiteX);
    const float white_z = static_cast<float>(kWhiteZ);
    for (int i = 0; i < n; ++i) {
        const float fy = (L[i] + 16.0f) / 116.0f;
        const float fx = a[i] / 500.0f + fy;
        const float fz = fy - b[i] / 200.0f;
        const double X = lab_g(fx) * white_x;
        const double Y = lab_g(fy) * 1.0f;
        const double Z = lab_g(fz) * white_z;
        for (int c = 0; c < 3; ++c) {
            double v = inv[c][0] * X + inv[c][1] * Y + inv[c][2] * Z;
            if (v < 0.0) v = 0.0;
            rgb[3 * i + c] = enc.code_of(v);
        }
    }
}

}  // namespace lumarix
