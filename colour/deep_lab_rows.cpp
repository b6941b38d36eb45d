#include "colour/deep_lab_rows.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "colour/cube_root.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

constexpr int kBlock = 128;

// The decode curve at every 16-bit value v, as decode(profile, v / 65535).
const std::vector<double>& decode16_table(Profile profile) {
    static const auto tables = [] {
        std::array<std::vector<double>, 3> t;
        for (int p = 0; p < 3; ++p) {
            t[p].resize(65536);
            for (int v = 0; v < 65536; ++v) t[p][v] = decode(static_cast<Profile>(p), v / 65535.0);
        }
        return t;
    }();
    return tables[static_cast<int>(profile)];
}

// The Lab function over a block, as the 8-bit kernels compute it: the vectorised cube root
// within its range, the linear branch at or below epsilon, the library's root above.
void lab_f_all(const double* t, int n, double* f) {
    for (int i = 0; i < n; ++i) {
        double clamped = t[i] > kCubeRootMin ? t[i] : kCubeRootMin;
        clamped = clamped < kCubeRootMax - 1.0 ? clamped : kCubeRootMax - 1.0;
        f[i] = cube_root_near_unit(clamped);
    }
    for (int i = 0; i < n; ++i) {
        if (!(t[i] > kLabEpsilon)) {
            f[i] = (kLabKappa * t[i] + 16.0) / 116.0;
        } else if (t[i] >= kCubeRootMax - 1.0) {
            f[i] = std::cbrt(t[i]);
        }
    }
}

// Linear R, G, B of a block of samples.
struct Linear {
    alignas(32) double r[kBlock];
    alignas(32) double g[kBlock];
    alignas(32) double b[kBlock];
};

void linear_of(const std::uint16_t* rgb, int n, Profile profile, Linear& out) {
    const double* decode = decode16_table(profile).data();
    for (int i = 0; i < n; ++i) {
        out.r[i] = decode[rgb[3 * i]];
        out.g[i] = decode[rgb[3 * i + 1]];
        out.b[i] = decode[rgb[3 * i + 2]];
    }
}

double clipped(float v) {
    return v > 0.0f ? (v < 1.0f ? static_cast<double>(v) : 1.0) : 0.0;  // NaN to 0
}

void linear_of(const float* rgb, int n, Profile profile, Linear& out) {
    for (int i = 0; i < n; ++i) {
        out.r[i] = decode(profile, clipped(rgb[3 * i]));
        out.g[i] = decode(profile, clipped(rgb[3 * i + 1]));
        out.b[i] = decode(profile, clipped(rgb[3 * i + 2]));
    }
}

template <class Sample>
void to_lab(const Sample* rgb, int n, Profile profile, float* L, float* a, float* b) {
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    Linear lin;
    alignas(32) double x[kBlock], y[kBlock], z[kBlock];
    alignas(32) double fx[kBlock], fy[kBlock], fz[kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        linear_of(rgb + 3 * start, count, profile, lin);
        for (int i = 0; i < count; ++i) {
            x[i] = (m[0][0] * lin.r[i] + m[0][1] * lin.g[i] + m[0][2] * lin.b[i]) / kWhiteX;
            y[i] = (m[1][0] * lin.r[i] + m[1][1] * lin.g[i] + m[1][2] * lin.b[i]) / kWhiteY;
            z[i] = (m[2][0] * lin.r[i] + m[2][1] * lin.g[i] + m[2][2] * lin.b[i]) / kWhiteZ;
        }
        lab_f_all(x, count, fx);
        lab_f_all(y, count, fy);
        lab_f_all(z, count, fz);
        for (int i = 0; i < count; ++i) {
            L[start + i] = static_cast<float>(116.0 * fy[i] - 16.0);
            a[start + i] = static_cast<float>(500.0 * (fx[i] - fy[i]));
            b[start + i] = static_cast<float>(200.0 * (fy[i] - fz[i]));
        }
    }
}

template <class Sample>
void to_lightness(const Sample* rgb, int n, Profile profile, float* L) {
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    Linear lin;
    alignas(32) double y[kBlock], fy[kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        linear_of(rgb + 3 * start, count, profile, lin);
        for (int i = 0; i < count; ++i) {
            y[i] = (m[1][0] * lin.r[i] + m[1][1] * lin.g[i] + m[1][2] * lin.b[i]) / kWhiteY;
        }
        lab_f_all(y, count, fy);
        for (int i = 0; i < count; ++i) L[start + i] = static_cast<float>(116.0 * fy[i] - 16.0);
    }
}

inline float lab_g(float t) {
    const float cube = t * t * t;
    const float linear = (116.0f * t - 16.0f) / 903.3f;
    return cube > 0.008856f ? cube : linear;
}

inline std::uint16_t sample16(Profile profile, double linear) {
    const float code = encode(profile, linear);  // 0 to 255
    return static_cast<std::uint16_t>(static_cast<double>(code) * 257.0 + 0.5);
}

}  // namespace

void deep_row_to_lab(const std::uint16_t* rgb, int n, Profile profile, float* L, float* a,
                     float* b) {
    to_lab(rgb, n, profile, L, a, b);
}

void deep_row_to_lab(const float* rgb, int n, Profile profile, float* L, float* a, float* b) {
    to_lab(rgb, n, profile, L, a, b);
}

void deep_row_to_lightness(const std::uint16_t* rgb, int n, Profile profile, float* L) {
    to_lightness(rgb, n, profile, L);
}

void deep_row_to_lightness(const float* rgb, int n, Profile profile, float* L) {
    to_lightness(rgb, n, profile, L);
}

void lab_row_to_rgb16(const float* L, const float* a, const float* b, int n, Profile profile,
                      std::uint16_t* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    const float white_x = static_cast<float>(kWhiteX);
    const float white_z = static_cast<float>(kWhiteZ);
    for (int i = 0; i < n; ++i) {
        const float fy = (L[i] + 16.0f) / 116.0f;
        const float fx = a[i] / 500.0f + fy;
        const float fz = fy - b[i] / 200.0f;
        const double X = static_cast<double>(lab_g(fx) * white_x);
        const double Y = static_cast<double>(lab_g(fy) * 1.0f);
        const double Z = static_cast<double>(lab_g(fz) * white_z);
        const double r = inv[0][0] * X + inv[0][1] * Y + inv[0][2] * Z;
        const double g = inv[1][0] * X + inv[1][1] * Y + inv[1][2] * Z;
        const double bl = inv[2][0] * X + inv[2][1] * Y + inv[2][2] * Z;
        rgb[3 * i] = sample16(profile, r > 0.0 ? r : 0.0);
        rgb[3 * i + 1] = sample16(profile, g > 0.0 ? g : 0.0);
        rgb[3 * i + 2] = sample16(profile, bl > 0.0 ? bl : 0.0);
    }
}

}  // namespace lumarix
