// The AVX2 forms of the per-row Lab kernels. Each lane does the baseline's
// operations in the baseline's order (lab_rows.cpp), so every value has the
// same bits; only the cube root's range reduction is taken from the exponent
// bits instead of a chain of comparisons, which gives the same reduced value
// and the same scale.

#include "colour/lab_row_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstring>

#include "colour/cube_root.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix::kernels {
namespace {

// cube_root_near_unit brings t in [1/512, 8) to u in [1/2, 1) with t = u 2^-j,
// j = 3q + s (s in 0..2), and seeds the root with the scale 2^-q c_s. Indexed
// by k = j + 3 = 1025 - the biased exponent of t.
constexpr std::array<double, 12> root_scales() {
    constexpr double c[3] = {1.0, 0.7937005259840998, 0.6299605249474366};
    std::array<double, 12> scales{};
    for (int k = 0; k < 12; ++k) {
        const int j = k - 3;
        const int q = j < 0 ? -1 : j / 3;
        double power = q < 0 ? 2.0 : 1.0;
        for (int i = 0; i < q; ++i) power *= 0.5;
        scales[k] = power * c[j - 3 * q];
    }
    return scales;
}
alignas(32) constexpr std::array<double, 12> kRootScales = root_scales();

// The white's Y is 1: dividing by it and multiplying by it change nothing and are left out.
static_assert(kWhiteY == 1.0);

LUMARIX_AVX2 inline __m256d splat(double v) {
    return _mm256_set1_pd(v);
}
LUMARIX_AVX2 inline __m256 splat(float v) {
    return _mm256_set1_ps(v);
}

// Gathers with every lane enabled (the unmasked forms start from an undefined
// register, which the compiler warns about).
LUMARIX_AVX2 inline __m256d gather(const double* base, __m128i index32) {
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, index32, all, 8);
}
LUMARIX_AVX2 inline __m256d gather(const double* base, __m256i index64) {
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    return _mm256_mask_i64gather_pd(_mm256_setzero_pd(), base, index64, all, 8);
}
LUMARIX_AVX2 inline __m128i gather(const std::int32_t* base, __m256i index64) {
    return _mm256_mask_i64gather_epi32(_mm_setzero_si128(), base, index64, _mm_set1_epi32(-1), 4);
}

// The Lab function f of four values, as lab_f_all gives it.
LUMARIX_AVX2 inline __m256d lab_f(__m256d t) {
    const __m256d c =
        _mm256_min_pd(_mm256_max_pd(t, splat(kCubeRootMin)), splat(kCubeRootMax - 1.0));
    const __m256i bits = _mm256_castpd_si256(c);
    const __m256i k = _mm256_sub_epi64(_mm256_set1_epi64x(1025), _mm256_srli_epi64(bits, 52));
    const __m256d scale = gather(kRootScales.data(), k);
    const __m256d u = _mm256_castsi256_pd(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                        _mm256_set1_epi64x(0x3FE0000000000000ll)));
    __m256d y = splat(0.13200613844039094);
    y = _mm256_sub_pd(_mm256_mul_pd(y, u), splat(0.62431546785654324));
    y = _mm256_add_pd(_mm256_mul_pd(y, u), splat(1.2627865893449763));
    y = _mm256_sub_pd(_mm256_mul_pd(y, u), splat(1.4703360986250829));
    y = _mm256_add_pd(_mm256_mul_pd(y, u), splat(1.3230557560744081));
    y = _mm256_add_pd(_mm256_mul_pd(y, u), splat(0.37680536125561548));
    y = _mm256_mul_pd(y, scale);
    const __m256d y3 = _mm256_mul_pd(_mm256_mul_pd(y, y), y);
    const __m256d step = _mm256_div_pd(_mm256_mul_pd(y, _mm256_sub_pd(c, y3)),
                                       _mm256_add_pd(_mm256_mul_pd(splat(2.0), y3), c));
    __m256d f = _mm256_add_pd(y, step);

    // The linear branch at and below epsilon, and the library's root at the top
    // (never reached from 8-bit RGB).
    const __m256d low = _mm256_cmp_pd(t, splat(kLabEpsilon), _CMP_NGT_UQ);
    const __m256d high = _mm256_cmp_pd(t, splat(kCubeRootMax - 1.0), _CMP_GE_OQ);
    if (_mm256_movemask_pd(_mm256_or_pd(low, high)) != 0) {
        const __m256d linear = _mm256_div_pd(
            _mm256_add_pd(_mm256_mul_pd(splat(kLabKappa), t), splat(16.0)), splat(116.0));
        f = _mm256_blendv_pd(f, linear, low);
        const int tops = _mm256_movemask_pd(high);
        if (tops != 0) {
            alignas(32) double tv[4], fv[4];
            _mm256_store_pd(tv, t);
            _mm256_store_pd(fv, f);
            for (int i = 0; i < 4; ++i) {
                if (tops & (1 << i)) fv[i] = std::cbrt(tv[i]);
            }
            f = _mm256_load_pd(fv);
        }
    }
    return f;
}

// R, G and B of four pixels (12 bytes at `rgb`, 16 readable) as 32-bit indices.
struct Codes {
    __m128i r, g, b;
};
LUMARIX_AVX2 inline Codes codes_of_four(const std::uint8_t* rgb) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb));
    return {_mm_shuffle_epi8(
                bytes, _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1)),
            _mm_shuffle_epi8(
                bytes, _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1)),
            _mm_shuffle_epi8(
                bytes, _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1))};
}

// One row of the matrix times (r, g, b), summed left to right.
LUMARIX_AVX2 inline __m256d matrix_row(const std::array<double, 3>& m, __m256d r, __m256d g,
                                       __m256d b) {
    return _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(splat(m[0]), r), _mm256_mul_pd(splat(m[1]), g)),
        _mm256_mul_pd(splat(m[2]), b));
}

// The inverse Lab function g of eight values, as lab_g gives it.
LUMARIX_AVX2 inline __m256 lab_g(__m256 t) {
    const __m256 cube = _mm256_mul_ps(_mm256_mul_ps(t, t), t);
    const __m256 above = _mm256_cmp_ps(cube, splat(0.008856f), _CMP_GT_OQ);
    if (_mm256_movemask_ps(above) == 0xFF) return cube;
    const __m256 linear =
        _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(splat(116.0f), t), splat(16.0f)), splat(903.3f));
    return _mm256_blendv_ps(linear, cube, above);
}

// EncodeTable::code_of for four linear values, as 32-bit codes.
LUMARIX_AVX2 inline __m128i code_of(const EncodeTable& table, __m256d linear) {
    __m256d x = _mm256_max_pd(linear, splat(EncodeTable::kLowest));
    x = _mm256_min_pd(x, splat(1.0));
    const __m256i bucket =
        _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(x), EncodeTable::kShift),
                         _mm256_set1_epi64x(EncodeTable::kBase));
    const __m128i code = gather(table.bucket_codes(), bucket);
    const __m256d next = gather(table.thresholds() + 1, code);
    const __m256i reached = _mm256_castpd_si256(_mm256_cmp_pd(x, next, _CMP_GE_OQ));
    const __m128i reached32 = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(reached, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    return _mm_sub_epi32(code, reached32);
}

// Interleaves four pixels' codes into 12 bytes at `out`.
LUMARIX_AVX2 inline void store_four(__m128i r, __m128i g, __m128i b, std::uint8_t* out) {
    const __m128i packed =
        _mm_or_si128(r, _mm_or_si128(_mm_slli_epi32(g, 8), _mm_slli_epi32(b, 16)));
    const __m128i bytes = _mm_shuffle_epi8(
        packed, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const int last = _mm_extract_epi32(bytes, 2);
    std::memcpy(out + 8, &last, 4);
}

}  // namespace

LUMARIX_AVX2
void rgb_row_to_lab_avx2(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a,
                         float* b) {
    const double* decode = decode_table(profile).data();
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    int i = 0;
    for (; i + 6 <= n; i += 4) {  // 16 bytes readable from the group's first pixel
        const Codes c = codes_of_four(rgb + 3 * i);
        const __m256d r = gather(decode, c.r);
        const __m256d g = gather(decode, c.g);
        const __m256d bl = gather(decode, c.b);
        const __m256d fx = lab_f(_mm256_div_pd(matrix_row(m[0], r, g, bl), splat(kWhiteX)));
        const __m256d fy = lab_f(matrix_row(m[1], r, g, bl));
        const __m256d fz = lab_f(_mm256_div_pd(matrix_row(m[2], r, g, bl), splat(kWhiteZ)));
        _mm_storeu_ps(L + i,
                      _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(splat(116.0), fy), splat(16.0))));
        _mm_storeu_ps(a + i, _mm256_cvtpd_ps(_mm256_mul_pd(splat(500.0), _mm256_sub_pd(fx, fy))));
        _mm_storeu_ps(b + i, _mm256_cvtpd_ps(_mm256_mul_pd(splat(200.0), _mm256_sub_pd(fy, fz))));
    }
    rgb_row_to_lab_baseline(rgb + 3 * i, n - i, profile, L + i, a + i, b + i);
}

LUMARIX_AVX2
void rgb_row_to_lightness_avx2(const std::uint8_t* rgb, int n, Profile profile, float* L) {
    const double* decode = decode_table(profile).data();
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    int i = 0;
    for (; i + 6 <= n; i += 4) {
        const Codes c = codes_of_four(rgb + 3 * i);
        const __m256d fy =
            lab_f(matrix_row(m[1], gather(decode, c.r), gather(decode, c.g), gather(decode, c.b)));
        _mm_storeu_ps(L + i,
                      _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(splat(116.0), fy), splat(16.0))));
    }
    rgb_row_to_lightness_baseline(rgb + 3 * i, n - i, profile, L + i);
}

LUMARIX_AVX2
void lab_row_to_rgb_avx2(const float* L, const float* a, const float* b, int n, Profile profile,
                         std::uint8_t* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    const EncodeTable& enc = EncodeTable::of(profile);
    const __m256 white_x = splat(static_cast<float>(kWhiteX));
    const __m256 white_z = splat(static_cast<float>(kWhiteZ));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 fy =
            _mm256_div_ps(_mm256_add_ps(_mm256_loadu_ps(L + i), splat(16.0f)), splat(116.0f));
        const __m256 fx = _mm256_add_ps(_mm256_div_ps(_mm256_loadu_ps(a + i), splat(500.0f)), fy);
        const __m256 fz = _mm256_sub_ps(fy, _mm256_div_ps(_mm256_loadu_ps(b + i), splat(200.0f)));
        const __m256 X = _mm256_mul_ps(lab_g(fx), white_x);
        const __m256 Y = lab_g(fy);
        const __m256 Z = _mm256_mul_ps(lab_g(fz), white_z);
        for (int half = 0; half < 2; ++half) {
            const __m256d x =
                _mm256_cvtps_pd(half ? _mm256_extractf128_ps(X, 1) : _mm256_castps256_ps128(X));
            const __m256d y =
                _mm256_cvtps_pd(half ? _mm256_extractf128_ps(Y, 1) : _mm256_castps256_ps128(Y));
            const __m256d z =
                _mm256_cvtps_pd(half ? _mm256_extractf128_ps(Z, 1) : _mm256_castps256_ps128(Z));
            const __m256d zero = _mm256_setzero_pd();
            const __m128i r = code_of(enc, _mm256_max_pd(matrix_row(inv[0], x, y, z), zero));
            const __m128i g = code_of(enc, _mm256_max_pd(matrix_row(inv[1], x, y, z), zero));
            const __m128i bl = code_of(enc, _mm256_max_pd(matrix_row(inv[2], x, y, z), zero));
            store_four(r, g, bl, rgb + 3 * (i + 4 * half));
        }
    }
    lab_row_to_rgb_baseline(L + i, a + i, b + i, n - i, profile, rgb + 3 * i);
}

}  // namespace lumarix::kernels

#endif
