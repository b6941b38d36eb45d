#include "colour/deep_lab_rows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "colour/cube_root.hpp"
#include "colour/lab_inverse.hpp"
#include "colour/profiles.hpp"
#include "colour/simd_clones.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS
#include <immintrin.h>
#endif
#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

static_assert(kWhiteY == 1.0);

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
inline void lab_f_all(const double* t, int n, double* f) {
    for (int i = 0; i < n; ++i) {
        double clamped = t[i] > kCubeRootMin ? t[i] : kCubeRootMin;
        clamped = clamped < kCubeRootMax - 1.0 ? clamped : kCubeRootMax - 1.0;
        f[i] = cube_root_near_unit(clamped);
    }
    // Whether any value needs the scalar pass (an OR of comparisons, which vectorises).
    int outside = 0;
    for (int i = 0; i < n; ++i) {
        outside |=
            static_cast<int>(!(t[i] > kLabEpsilon)) | static_cast<int>(t[i] >= kCubeRootMax - 1.0);
    }
    if (outside == 0) return;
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

// The arithmetic of a block once its samples are linear (it vectorises; no fused operations,
// so every clone gives the same bits).
LUMARIX_SIMD_CLONES
void lab_of_linear(const Linear& lin, int count, const Matrix3& m, float* L, float* a, float* b) {
    if (count <= 0) return;
    Linear t;  // x, y and z over the white
    double* x = t.r;
    double* y = t.g;
    double* z = t.b;
    alignas(32) double fx[kBlock], fy[kBlock], fz[kBlock];
    for (int i = 0; i < count; ++i) {
        x[i] = (m[0][0] * lin.r[i] + m[0][1] * lin.g[i] + m[0][2] * lin.b[i]) / kWhiteX;
        y[i] = m[1][0] * lin.r[i] + m[1][1] * lin.g[i] + m[1][2] * lin.b[i];  // white Y is 1
        z[i] = (m[2][0] * lin.r[i] + m[2][1] * lin.g[i] + m[2][2] * lin.b[i]) / kWhiteZ;
    }
    lab_f_all(x, count, fx);
    lab_f_all(y, count, fy);
    lab_f_all(z, count, fz);
    for (int i = 0; i < count; ++i) {
        L[i] = static_cast<float>(116.0 * fy[i] - 16.0);
        a[i] = static_cast<float>(500.0 * (fx[i] - fy[i]));
        b[i] = static_cast<float>(200.0 * (fy[i] - fz[i]));
    }
}

LUMARIX_SIMD_CLONES
void lightness_of_linear(const Linear& lin, int count, const Matrix3& m, float* L) {
    if (count <= 0) return;
    Linear t;  // y in t.g
    double* y = t.g;
    alignas(32) double fy[kBlock];
    for (int i = 0; i < count; ++i) {
        y[i] = m[1][0] * lin.r[i] + m[1][1] * lin.g[i] + m[1][2] * lin.b[i];  // white Y is 1
    }
    lab_f_all(y, count, fy);
    for (int i = 0; i < count; ++i) L[i] = static_cast<float>(116.0 * fy[i] - 16.0);
}

template <class Sample>
void to_lab(const Sample* rgb, int n, Profile profile, float* L, float* a, float* b) {
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    Linear lin;
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        linear_of(rgb + 3 * start, count, profile, lin);
        lab_of_linear(lin, count, m, L + start, a + start, b + start);
    }
}

template <class Sample>
void to_lightness(const Sample* rgb, int n, Profile profile, float* L) {
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    Linear lin;
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        linear_of(rgb + 3 * start, count, profile, lin);
        lightness_of_linear(lin, count, m, L + start);
    }
}

// The encode curve of each profile in double precision, clipped to [0, 1]: the formulas of
// colour/transfer_curves.cpp before they are scaled to codes.
double encoded(Profile profile, double x) {
    double v;
    switch (profile) {
        case Profile::AdobeRGB:
            v = std::pow(x, 0.4547069271758437);
            break;
        case Profile::ProPhoto:
            v = x <= 0.001953 ? 16.0 * x : std::pow(x, 0.5555555555555556);
            break;
        default:
            v = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
            break;
    }
    return std::clamp(v, 0.0, 1.0);
}

// The encode curve scaled to 16-bit samples, 65535 encoded(x), from a table: each 1/64 of an
// octave of linear values from 2^-40 to 2 holds the parabola through the curve at its start,
// middle and end, over the position within it (read from the value's low mantissa bits, which
// are linear in it). Within 0.01 of a 16-bit step of the curve itself. Below a profile's
// linear segment's end the segment is evaluated as it is; below 2^-40 every profile encodes
// to less than half a step.
class Encode16Curve {
  public:
    explicit Encode16Curve(Profile profile) {
        linear_end_ = profile == Profile::sRGB       ? 0.0031308
                      : profile == Profile::ProPhoto ? 0.001953
                                                     : 0.0;
        linear_slope_ = 65535.0 * (profile == Profile::sRGB ? 12.92 : 16.0);
        const auto power = [&](double x) {
            // The power segment, also just below its start, so that the parabola of the bucket
            // holding the join is of one piece.
            switch (profile) {
                case Profile::AdobeRGB:
                    return 65535.0 * std::pow(x, 0.4547069271758437);
                case Profile::ProPhoto:
                    return 65535.0 * std::pow(x, 0.5555555555555556);
                default:
                    return 65535.0 * (1.055 * std::pow(x, 0.4166666666666667) - 0.055);
            }
        };
        for (std::int64_t b = 0; b < kBuckets; ++b) {
            const double x0 =
                std::bit_cast<double>(static_cast<std::uint64_t>(b + kBase) << kShift);
            const double x1 =
                std::bit_cast<double>(static_cast<std::uint64_t>(b + kBase + 1) << kShift);
            const double y0 = power(x0), ym = power((x0 + x1) / 2.0), y1 = power(x1);
            // y = c0 + u (c1 + u c2) through u = 0, 1/2, 1.
            c_[3 * b] = y0;
            c_[3 * b + 1] = 4.0 * ym - 3.0 * y0 - y1;
            c_[3 * b + 2] = 2.0 * y1 + 2.0 * y0 - 4.0 * ym;
        }
    }

    // 16-bit samples of n linear values (each at least 0, or NaN).
    LUMARIX_SIMD_CLONES
    void samples_of(const double* linear, int n, std::uint16_t* out) const {
        for (int i = 0; i < n; ++i) {
            double x = linear[i] > kLowest ? linear[i] : kLowest;  // NaN too
            x = x < 1.0 ? x : 1.0;
            const auto bits = std::bit_cast<std::uint64_t>(x);
            const auto b = static_cast<std::int64_t>(bits >> kShift) - kBase;
            const double u =
                std::bit_cast<double>(kOne | ((bits & kWithin) << (52 - kShift))) - 1.0;
            const double* c = c_.data() + 3 * b;
            double v = c[0] + u * (c[1] + u * c[2]);
            v = x <= linear_end_ ? x * linear_slope_ : v;
            v = linear[i] > kLowest ? v : 0.0;
            v = v < 65535.0 ? v : 65535.0;
            v = v > 0.0 ? v : 0.0;
            out[i] = static_cast<std::uint16_t>(static_cast<std::int32_t>(v + 0.5));
        }
    }

#if LUMARIX_HAVE_AVX2_KERNELS
    // The same, four values at a time with AVX2: the same operations in the same order, so the
    // same bits.
    LUMARIX_AVX2
    void samples_of_avx2(const double* linear, int n, std::uint16_t* out) const {
        const __m256d lowest = _mm256_set1_pd(kLowest), one = _mm256_set1_pd(1.0);
        const __m256d end = _mm256_set1_pd(linear_end_), slope = _mm256_set1_pd(linear_slope_);
        const __m256d top = _mm256_set1_pd(65535.0), zero = _mm256_setzero_pd();
        const __m256i base = _mm256_set1_epi64x(kBase);
        const __m256i within = _mm256_set1_epi64x(static_cast<long long>(kWithin));
        const __m256i one_bits = _mm256_set1_epi64x(static_cast<long long>(kOne));
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m256d in = _mm256_loadu_pd(linear + i);
            const __m256d above = _mm256_cmp_pd(in, lowest, _CMP_GT_OQ);  // false for NaN
            const __m256d x = _mm256_min_pd(_mm256_blendv_pd(lowest, in, above), one);
            const __m256i bits = _mm256_castpd_si256(x);
            const __m256i b = _mm256_sub_epi64(_mm256_srli_epi64(bits, kShift), base);
            const __m256i at = _mm256_add_epi64(b, _mm256_add_epi64(b, b));
            const __m256d c0 = _mm256_i64gather_pd(c_.data(), at, 8);
            const __m256d c1 = _mm256_i64gather_pd(c_.data() + 1, at, 8);
            const __m256d c2 = _mm256_i64gather_pd(c_.data() + 2, at, 8);
            const __m256d u = _mm256_sub_pd(
                _mm256_castsi256_pd(_mm256_or_si256(
                    _mm256_slli_epi64(_mm256_and_si256(bits, within), 52 - kShift), one_bits)),
                one);
            __m256d v =
                _mm256_add_pd(c0, _mm256_mul_pd(u, _mm256_add_pd(c1, _mm256_mul_pd(u, c2))));
            v = _mm256_blendv_pd(v, _mm256_mul_pd(x, slope), _mm256_cmp_pd(x, end, _CMP_LE_OQ));
            v = _mm256_blendv_pd(zero, v, above);
            v = _mm256_max_pd(_mm256_min_pd(v, top), zero);
            const __m128i whole = _mm256_cvttpd_epi32(_mm256_add_pd(v, _mm256_set1_pd(0.5)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi32(whole, whole));
        }
        samples_of(linear + i, n - i, out + i);
    }
#endif

    // The baseline or the AVX2 form, as the processor runs.
    void samples(const double* linear, int n, std::uint16_t* out) const {
#if LUMARIX_HAVE_AVX2_KERNELS
        if (avx2_kernels()) return samples_of_avx2(linear, n, out);
#endif
        samples_of(linear, n, out);
    }

    static const Encode16Curve& of(Profile profile) {
        static const Encode16Curve curves[3] = {Encode16Curve(Profile::sRGB),
                                                Encode16Curve(Profile::AdobeRGB),
                                                Encode16Curve(Profile::ProPhoto)};
        return curves[static_cast<std::size_t>(profile)];
    }

  private:
    static constexpr int kShift = 52 - 6;
    static constexpr double kLowest = 0x1p-40;
    static constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
    static constexpr std::uint64_t kWithin = (std::uint64_t{1} << kShift) - 1;
    static constexpr std::int64_t kBase =
        static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(kLowest) >> kShift);
    static constexpr std::int64_t kBuckets =
        static_cast<std::int64_t>(0x4000000000000000ull >> kShift) - kBase;  // up to 2
    double linear_end_ = 0.0, linear_slope_ = 0.0;
    std::array<double, 3 * kBuckets> c_{};
};

}  // namespace

std::uint16_t sample16_of(Profile profile, double linear) {
    const double v = 65535.0 * encoded(profile, linear > 0.0 ? linear : 0.0);  // NaN to 0
    return static_cast<std::uint16_t>(v + 0.5);
}

void samples16_from_table(Profile profile, const double* linear, int n, std::uint16_t* out) {
    Encode16Curve::of(profile).samples(linear, n, out);
}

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

namespace {

// Linear R, G, B of a block of Lab values, each at least 0 (NaN to 0), as the 8-bit kernels
// make them.
LUMARIX_SIMD_CLONES
void linear_of_lab(const float* L, const float* a, const float* b, int count, const Matrix3& inv,
                   double* r_out, double* g_out, double* b_out) {
    for (int i = 0; i < count; ++i) {
        const auto [r, g, bl] = linear_rgb_of_lab(L[i], a[i], b[i], inv);
        r_out[i] = r > 0.0 ? r : 0.0;
        g_out[i] = g > 0.0 ? g : 0.0;
        b_out[i] = bl > 0.0 ? bl : 0.0;
    }
}

}  // namespace

void lab_row_to_rgb16(const float* L, const float* a, const float* b, int n, Profile profile,
                      std::uint16_t* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    const Encode16Curve& curve = Encode16Curve::of(profile);
    alignas(32) double lin[3][kBlock];
    alignas(32) std::uint16_t samples[3][kBlock];
    for (int start = 0; start < n; start += kBlock) {
        const int count = std::min(kBlock, n - start);
        linear_of_lab(L + start, a + start, b + start, count, inv, lin[0], lin[1], lin[2]);
        for (int c = 0; c < 3; ++c) curve.samples(lin[c], count, samples[c]);
        std::uint16_t* out = rgb + 3 * start;
        for (int i = 0; i < count; ++i) {
            out[3 * i] = samples[0][i];
            out[3 * i + 1] = samples[1][i];
            out[3 * i + 2] = samples[2][i];
        }
    }
}

}  // namespace lumarix
