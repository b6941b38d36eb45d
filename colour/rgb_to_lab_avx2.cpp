// The AVX2 forms of the RGB-to-Lab row kernels. Each lane does the baseline's
// operations in the baseline's order (lab_rows.cpp), so every value has the
// same bits; only the cube root's range reduction is taken from the exponent
// bits instead of a chain of comparisons, which gives the same reduced value
// and the same scale.

#include "colour/lab_row_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

#include <array>
#include <cmath>

#include "colour/avx2_helpers.hpp"
#include "colour/cube_root.hpp"
#include "colour/root_scales.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix::kernels {
namespace {

using namespace avx2;

// The scales that seed the root, indexed by 1025 - the biased exponent of t.
alignas(32) constexpr std::array<double, 12> kRootScales = root_scales();

// The white's Y is 1: dividing by it and multiplying by it change nothing and are left out.
static_assert(kWhiteY == 1.0);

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

// Channel `c` of the four pixels at `rgb`, decoded. Four plain loads from the
// table, which beat a gather on the processors measured.
LUMARIX_AVX2 inline __m256d decoded_four(const double* decode, const std::uint8_t* rgb, int c) {
    return _mm256_setr_pd(decode[rgb[c]], decode[rgb[3 + c]], decode[rgb[6 + c]],
                          decode[rgb[9 + c]]);
}

}  // namespace

LUMARIX_AVX2
void rgb_row_to_lab_avx2(const std::uint8_t* rgb, int n, Profile profile, float* L, float* a,
                         float* b) {
    const double* decode = decode_table(profile).data();
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint8_t* p = rgb + 3 * i;
        const __m256d r = decoded_four(decode, p, 0);
        const __m256d g = decoded_four(decode, p, 1);
        const __m256d bl = decoded_four(decode, p, 2);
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
    for (; i + 4 <= n; i += 4) {
        const std::uint8_t* p = rgb + 3 * i;
        const __m256d fy =
            lab_f(matrix_row(m[1], decoded_four(decode, p, 0), decoded_four(decode, p, 1),
                             decoded_four(decode, p, 2)));
        _mm_storeu_ps(L + i,
                      _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(splat(116.0), fy), splat(16.0))));
    }
    rgb_row_to_lightness_baseline(rgb + 3 * i, n - i, profile, L + i);
}

}  // namespace lumarix::kernels

#endif
