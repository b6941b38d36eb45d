/*
 * Converts rows of 8-bit RGB to Lab, or to lightness alone, and Lab rows back to 8-bit RGB. Going
 * forward, pixels pass in blocks through a decode table, the profile's matrix, a division by the
 * white and the Lab function f; going back, the shared inverse formula gives linear values that a
 * table turns into codes. The public functions at the end pick a kernel on each call by what the
 * processor offers. The vector kernels hand their last pixels to the baseline ones here, so a
 * change to the arithmetic on one side must be made on the other too.
 */
#include "colour/lab_rows.hpp"

#include <algorithm>
#include <cmath>

#include "colour/cube_root.hpp"
#include "colour/lab_inverse.hpp"
#include "colour/lab_row_kernels.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace kernels {
namespace {

// Pixels per pass. A scratch array of this many doubles takes 1 KiB, so the nine that the
// RGB-to-Lab path uses fit on the stack and no row allocates.
constexpr int kBlock = 128;

// The Lab function f over a block: cube roots for every value first, in one
// vectorised pass, then the few values below epsilon take the linear branch.
// Values at or above kCubeRootMax - 1 never come from 8-bit RGB; should one
// appear, it takes the library's cube root.
inline void lab_f_all(const double* t, int n, double* f) {
    // Needs n of at least 1, since t[0] is read below; the callers' loops never pass an empty
    // block. Clamping keeps every argument in the range of the fast root without a branch, and a
    // value clamped at the top is overwritten by the last loop.
    for (int i = 0; i < n; ++i) {
        double clamped = t[i] > kCubeRootMin ? t[i] : kCubeRootMin;
        clamped = clamped < kCubeRootMax - 1.0 ? clamped : kCubeRootMax - 1.0;
        f[i] = cube_root_near_unit(clamped);
    }
    // Whether any value needs the scalar pass: min and max reductions vectorise.
    // (Values from 8-bit RGB are always finite.)
    double lowest = t[0], highest = t[0];
    for (int i = 0; i < n; ++i) {
        lowest = t[i] < lowest ? t[i] : lowest;
        highest = t[i] > highest ? t[i] : highest;
    }
    // The comparisons mirror the branches below: a value equal to epsilon must still reach the
    // linear one.
    if (lowest > kLabEpsilon && highest < kCubeRootMax - 1.0) return;
    for (int i = 0; i < n; ++i) {
        if (!(t[i] > kLabEpsilon)) {
            // For black, t = 0 gives f = 16/116, about 0.1379, which the callers' 116 f - 16
            // brings back to L = 0.
            f[i] = (kLabKappa * t[i] + 16.0) / 116.0;
        } else if (t[i] >= kCubeRootMax - 1.0) {
            f[i] = std::cbrt(t[i]);
        }
    }
}

// Decoded, matrixed and divided by the white: x, y, z of a block of pixels.
struct BlockXyz {
    // Only the first n entries of each array are filled; the rest stay uninitialised.
    alignas(32) double x[kBlock];
    alignas(32) double y[kBlock];
    alignas(32) double z[kBlock];
};

inline void block_xyz(const std::uint8_t* rgb, int n, const double* decode, const Matrix3& m,
                      BlockXyz& out) {
    // Table look-ups first (they gather), then the arithmetic (it vectorises).
    alignas(32) double r[kBlock], g[kBlock], b[kBlock];
    for (int i = 0; i < n; ++i) {
        r[i] = decode[rgb[3 * i]];
        g[i] = decode[rgb[3 * i + 1]];
        b[i] = decode[rgb[3 * i + 2]];
    }
    for (int i = 0; i < n; ++i) {
        // The sums run left to right and the white is a true divisor: regrouping them or
        // multiplying by a reciprocal could round differently and part these values from the
        // vector kernels'.
        out.x[i] = (m[0][0] * r[i] + m[0][1] * g[i] + m[0][2] * b[i]) / kWhiteX;
        out.y[i] = (m[1][0] * r[i] + m[1][1] * g[i] + m[1][2] * b[i]) / kWhiteY;
        out.z[i] = (m[2][0] * r[i] + m[2][1] * g[i] + m[2][2] * b[i]) / kWhiteZ;
    }
}

}  // namespace

void rgb_row_to_lab_baseline(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a,
                             float* b) {
    const double* decode = decode_table(profile).data();
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    BlockXyz t;
    alignas(32) double fx[kBlock], fy[kBlock], fz[kBlock];
    // A row of 300 pixels runs as blocks of 128, 128 and 44. With n = 0 nothing is written, so a
    // vector kernel may pass on an empty tail.
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        block_xyz(rgb + 3 * start, count, decode, m, t);
        lab_f_all(t.x, count, fx);
        lab_f_all(t.y, count, fy);
        lab_f_all(t.z, count, fz);
        for (int i = 0; i < count; ++i) {
            // Everything stays in double until this one narrowing to float.
            L[start + i] = static_cast<float>(116.0 * fy[i] - 16.0);
            a[start + i] = static_cast<float>(500.0 * (fx[i] - fy[i]));
            b[start + i] = static_cast<float>(200.0 * (fy[i] - fz[i]));
        }
    }
}

void rgb_row_to_lightness_baseline(const std::uint8_t* rgb, int n, Profile profile, float* L) {
    const double* decode = decode_table(profile).data();
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    alignas(32) double y[kBlock], fy[kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        const std::uint8_t* px = rgb + 3 * start;
        for (int i = 0; i < count; ++i) {
            const double r = decode[px[3 * i]], g = decode[px[3 * i + 1]],
                         bl = decode[px[3 * i + 2]];
            // The same expression as y in block_xyz, and L below is formed as in
            // rgb_row_to_lab_baseline; the two lightnesses match only while these stay alike.
            y[i] = (m[1][0] * r + m[1][1] * g + m[1][2] * bl) / kWhiteY;
        }
        lab_f_all(y, count, fy);
        for (int i = 0; i < count; ++i) L[start + i] = static_cast<float>(116.0 * fy[i] - 16.0);
    }
}

void lab_row_to_rgb_baseline(const float* L, const float* a, const float* b, int n, Profile profile,
                             std::uint8_t* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    const EncodeTable& enc = EncodeTable::of(profile);
    alignas(32) double lin[3][kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        for (int i = 0; i < count; ++i) {
            const auto [r, g, bl] =
                linear_rgb_of_lab(L[start + i], a[start + i], b[start + i], inv);
            // Colours outside the gamut can come out negative and are cut to 0 here, as is a NaN,
            // for which the comparison is false. Values above 1 go on to code_of as they are.
            lin[0][i] = r > 0.0 ? r : 0.0;
            lin[1][i] = g > 0.0 ? g : 0.0;
            lin[2][i] = bl > 0.0 ? bl : 0.0;
        }
        std::uint8_t* out = rgb + 3 * start;
        for (int i = 0; i < count; ++i) {
            out[3 * i] = enc.code_of(lin[0][i]);
            out[3 * i + 1] = enc.code_of(lin[1][i]);
            out[3 * i + 2] = enc.code_of(lin[2][i]);
        }
    }
}

}  // namespace kernels

void rgb_row_to_lab(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a, float* b) {
#if LUMARIX_HAVE_AVX2_KERNELS
    // Asked before AVX2, which would otherwise claim the processors that have both.
    if (avx512_kernels()) return kernels::rgb_row_to_lab_avx512(rgb, n, profile, L, a, b);
    if (avx2_kernels()) return kernels::rgb_row_to_lab_avx2(rgb, n, profile, L, a, b);
#endif
    kernels::rgb_row_to_lab_baseline(rgb, n, profile, L, a, b);
}

void rgb_row_to_lightness(const std::uint8_t* rgb, int n, Profile profile, float* L) {
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx512_kernels()) return kernels::rgb_row_to_lightness_avx512(rgb, n, profile, L);
    if (avx2_kernels()) return kernels::rgb_row_to_lightness_avx2(rgb, n, profile, L);
#endif
    kernels::rgb_row_to_lightness_baseline(rgb, n, profile, L);
}

void lab_row_to_rgb(const float* L, const float* a, const float* b, int n, Profile profile,
                    std::uint8_t* rgb) {
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx512_kernels()) return kernels::lab_row_to_rgb_avx512(L, a, b, n, profile, rgb);
    if (avx2_kernels()) return kernels::lab_row_to_rgb_avx2(L, a, b, n, profile, rgb);
#endif
    kernels::lab_row_to_rgb_baseline(L, a, b, n, profile, rgb);
}

}  // namespace lumarix
