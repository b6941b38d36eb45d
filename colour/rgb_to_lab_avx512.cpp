// The AVX-512 forms of the RGB-to-Lab row kernels: the AVX2 forms'
// operations (rgb_to_lab_avx2.cpp) eight pixels at a time, so every value has
// the baseline's bits. The root's scale, one of twelve, is a permutation of
// two registers instead of a gather.

#include "colour/lab_row_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined
// register, which its own warning then takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "colour/cube_root.hpp"
#include "colour/root_scales.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix::kernels {
namespace {

alignas(64) constexpr std::array<double, 16> kScales = root_scales<16>();

static_assert(kWhiteY == 1.0);
static_assert(kLabEpsilon > kCubeRootMin);

LUMARIX_AVX512 inline __m512d splat8(double v) {
    return _mm512_set1_pd(v);
}

// The Lab function f of eight values, as lab_f_all gives it, in two steps that
// the row kernels run in separate passes over a block: the root's seed, from
// the polynomial ...
LUMARIX_AVX512 inline __m512d clamped(__m512d t) {
    return _mm512_min_pd(_mm512_max_pd(t, splat8(kCubeRootMin)), splat8(kCubeRootMax - 1.0));
}

LUMARIX_AVX512 inline __m512d root_seed(__m512d t) {
    const __m512d c = clamped(t);
    const __m512i bits = _mm512_castpd_si512(c);
    const __m512i k = _mm512_sub_epi64(_mm512_set1_epi64(1025), _mm512_srli_epi64(bits, 52));
    const __m512d scale = _mm512_permutex2var_pd(_mm512_load_pd(kScales.data()), k,
                                                 _mm512_load_pd(kScales.data() + 8));
    const __m512d u = _mm512_castsi512_pd(
        _mm512_or_si512(_mm512_and_si512(bits, _mm512_set1_epi64(0x000FFFFFFFFFFFFFll)),
                        _mm512_set1_epi64(0x3FE0000000000000ll)));
    __m512d y = splat8(0.13200613844039094);
    y = _mm512_sub_pd(_mm512_mul_pd(y, u), splat8(0.62431546785654324));
    y = _mm512_add_pd(_mm512_mul_pd(y, u), splat8(1.2627865893449763));
    y = _mm512_sub_pd(_mm512_mul_pd(y, u), splat8(1.4703360986250829));
    y = _mm512_add_pd(_mm512_mul_pd(y, u), splat8(1.3230557560744081));
    y = _mm512_add_pd(_mm512_mul_pd(y, u), splat8(0.37680536125561548));
    return _mm512_mul_pd(y, scale);
}

LUMARIX_AVX512 inline __m512d halley_step(__m512d c, __m512d y) {
    const __m512d y3 = _mm512_mul_pd(_mm512_mul_pd(y, y), y);
    const __m512d step = _mm512_div_pd(_mm512_mul_pd(y, _mm512_sub_pd(c, y3)),
                                       _mm512_add_pd(_mm512_mul_pd(splat8(2.0), y3), c));
    return _mm512_add_pd(y, step);
}

// ... then the Halley step from that seed, and the branches.
LUMARIX_AVX512 inline __m512d lab_f_from_seed(__m512d t, __m512d y) {
    // The linear branch at and below epsilon, and the library's root at the top
    // (never reached from 8-bit RGB).
    const __mmask8 low = _mm512_cmp_pd_mask(t, splat8(kLabEpsilon), _CMP_NGT_UQ);
    const __mmask8 high = _mm512_cmp_pd_mask(t, splat8(kCubeRootMax - 1.0), _CMP_GE_OQ);
    // Between epsilon and the top every value is its own clamp (epsilon lies
    // above kCubeRootMin): the usual case skips the clamp.
    if ((low | high) == 0) return halley_step(t, y);
    __m512d f = halley_step(clamped(t), y);
    const __m512d linear = _mm512_div_pd(
        _mm512_add_pd(_mm512_mul_pd(splat8(kLabKappa), t), splat8(16.0)), splat8(116.0));
    f = _mm512_mask_blend_pd(low, f, linear);
    if (high != 0) {
        alignas(64) double tv[8], fv[8];
        _mm512_store_pd(tv, t);
        _mm512_store_pd(fv, f);
        for (int i = 0; i < 8; ++i) {
            if (high & (1u << i)) fv[i] = std::cbrt(tv[i]);
        }
        f = _mm512_load_pd(fv);
    }
    return f;
}

// Channel `c` of the eight pixels at `rgb`, decoded with plain loads.
LUMARIX_AVX512 inline __m512d decoded_eight(const double* decode, const std::uint8_t* rgb, int c) {
    return _mm512_set_pd(decode[rgb[21 + c]], decode[rgb[18 + c]], decode[rgb[15 + c]],
                         decode[rgb[12 + c]], decode[rgb[9 + c]], decode[rgb[6 + c]],
                         decode[rgb[3 + c]], decode[rgb[c]]);
}

// One row of the matrix times (r, g, b), summed left to right.
LUMARIX_AVX512 inline __m512d matrix_row(const std::array<double, 3>& m, __m512d r, __m512d g,
                                         __m512d b) {
    return _mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(splat8(m[0]), r), _mm512_mul_pd(splat8(m[1]), g)),
        _mm512_mul_pd(splat8(m[2]), b));
}

LUMARIX_AVX512 inline void store_lightness(float* L, __m512d fy) {
    _mm256_storeu_ps(
        L, _mm512_cvtpd_ps(_mm512_sub_pd(_mm512_mul_pd(splat8(116.0), fy), splat8(16.0))));
}

// Pixels a block: the passes over a block keep its values in the first cache.
constexpr int kBlock = 128;

// f of the first n (a multiple of 8) values of each of the `channels` rows of
// t, in place: every seed first, then every Halley step; y is scratch.
template <int channels>
LUMARIX_AVX512 inline void lab_f_block(double (*t)[kBlock], double (*y)[kBlock], int n) {
    for (int c = 0; c < channels; ++c) {
        for (int j = 0; j < n; j += 8) {
            _mm512_store_pd(y[c] + j, root_seed(_mm512_load_pd(t[c] + j)));
        }
    }
    for (int c = 0; c < channels; ++c) {
        for (int j = 0; j < n; j += 8) {
            _mm512_store_pd(t[c] + j,
                            lab_f_from_seed(_mm512_load_pd(t[c] + j), _mm512_load_pd(y[c] + j)));
        }
    }
}

}  // namespace

// Each block in passes: X, Y and Z divided by the white; the roots' seeds; the
// Halley steps; L, a and b. Each pass is a short chain of operations a group,
// so that many groups are in flight at once.
LUMARIX_AVX512
void rgb_row_to_lab_avx512(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a,
                           float* b) {
    const double* decode = decode_table(profile).data();
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    alignas(64) double t[3][kBlock], y[3][kBlock];
    int i = 0;
    while (i + 8 <= n) {
        const int count = std::min(kBlock, (n - i) & ~7);
        const std::uint8_t* p = rgb + 3 * i;
        for (int j = 0; j < count; j += 8) {
            const __m512d r = decoded_eight(decode, p + 3 * j, 0);
            const __m512d g = decoded_eight(decode, p + 3 * j, 1);
            const __m512d bl = decoded_eight(decode, p + 3 * j, 2);
            _mm512_store_pd(t[0] + j, _mm512_div_pd(matrix_row(m[0], r, g, bl), splat8(kWhiteX)));
            _mm512_store_pd(t[1] + j, matrix_row(m[1], r, g, bl));
            _mm512_store_pd(t[2] + j, _mm512_div_pd(matrix_row(m[2], r, g, bl), splat8(kWhiteZ)));
        }
        lab_f_block<3>(t, y, count);
        for (int j = 0; j < count; j += 8, i += 8) {
            const __m512d fx = _mm512_load_pd(t[0] + j);
            const __m512d fy = _mm512_load_pd(t[1] + j);
            const __m512d fz = _mm512_load_pd(t[2] + j);
            store_lightness(L + i, fy);
            _mm256_storeu_ps(a + i,
                             _mm512_cvtpd_ps(_mm512_mul_pd(splat8(500.0), _mm512_sub_pd(fx, fy))));
            _mm256_storeu_ps(b + i,
                             _mm512_cvtpd_ps(_mm512_mul_pd(splat8(200.0), _mm512_sub_pd(fy, fz))));
        }
    }
    rgb_row_to_lab_avx2(rgb + 3 * i, n - i, profile, L + i, a + i, b + i);
}

LUMARIX_AVX512
void rgb_row_to_lightness_avx512(const std::uint8_t* rgb, int n, Profile profile, float* L) {
    const double* decode = decode_table(profile).data();
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    alignas(64) double t[1][kBlock], y[1][kBlock];
    int i = 0;
    while (i + 8 <= n) {
        const int count = std::min(kBlock, (n - i) & ~7);
        const std::uint8_t* p = rgb + 3 * i;
        for (int j = 0; j < count; j += 8) {
            _mm512_store_pd(t[0] + j, matrix_row(m[1], decoded_eight(decode, p + 3 * j, 0),
                                                 decoded_eight(decode, p + 3 * j, 1),
                                                 decoded_eight(decode, p + 3 * j, 2)));
        }
        lab_f_block<1>(t, y, count);
        for (int j = 0; j < count; j += 8, i += 8) store_lightness(L + i, _mm512_load_pd(t[0] + j));
    }
    rgb_row_to_lightness_avx2(rgb + 3 * i, n - i, profile, L + i);
}

}  // namespace lumarix::kernels

#endif
