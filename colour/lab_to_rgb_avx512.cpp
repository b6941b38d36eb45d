// The AVX-512 form of the Lab-to-RGB row kernel: the AVX2 form's operations
// (lab_to_rgb_avx2.cpp) sixteen pixels at a time, so every code is the
// baseline's.

#include "colour/lab_row_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined
// register, which its own warning then takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <array>

#include "colour/avx2_helpers.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix::kernels {
namespace {

static_assert(kWhiteY == 1.0);

LUMARIX_AVX512 inline __m512 splat16(float v) {
    return _mm512_set1_ps(v);
}
LUMARIX_AVX512 inline __m512d splat8(double v) {
    return _mm512_set1_pd(v);
}

// The inverse Lab function g of sixteen values, as lab_g gives it.
LUMARIX_AVX512 inline __m512 lab_g(__m512 t) {
    const __m512 cube = _mm512_mul_ps(_mm512_mul_ps(t, t), t);
    const __mmask16 above = _mm512_cmp_ps_mask(cube, splat16(0.008856f), _CMP_GT_OQ);
    if (above == 0xFFFF) return cube;
    const __m512 linear = _mm512_div_ps(
        _mm512_sub_ps(_mm512_mul_ps(splat16(116.0f), t), splat16(16.0f)), splat16(903.3f));
    return _mm512_mask_blend_ps(above, linear, cube);
}

// One row of the matrix times (x, y, z), summed left to right.
LUMARIX_AVX512 inline __m512d matrix_row(const std::array<double, 3>& m, __m512d x, __m512d y,
                                         __m512d z) {
    return _mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(splat8(m[0]), x), _mm512_mul_pd(splat8(m[1]), y)),
        _mm512_mul_pd(splat8(m[2]), z));
}

// EncodeTable::code_of for eight linear values, as 32-bit codes: one plain
// read of the table's packed entries a value, as in the AVX2 form.
LUMARIX_AVX512 inline __m256i code_of(const EncodeTable& table, __m512d linear) {
    __m512d x = _mm512_max_pd(linear, splat8(EncodeTable::kLowest));
    x = _mm512_min_pd(x, splat8(1.0));
    const __m512i bits = _mm512_castpd_si512(x);
    const __m512i bucket = _mm512_sub_epi64(_mm512_srli_epi64(bits, EncodeTable::kShift),
                                            _mm512_set1_epi64(EncodeTable::kBase));
    alignas(64) std::int64_t index[8];
    _mm512_store_si512(index, bucket);
    const std::int64_t* entries = table.bucket_entries();
    const __m512i entry = _mm512_set_epi64(entries[index[7]], entries[index[6]], entries[index[5]],
                                           entries[index[4]], entries[index[3]], entries[index[2]],
                                           entries[index[1]], entries[index[0]]);
    const __m512i within = _mm512_set1_epi64(EncodeTable::kWithinBucket);
    const __mmask8 reached =
        _mm512_cmpgt_epi64_mask(_mm512_and_si512(bits, within), _mm512_and_si512(entry, within));
    const __m512i code = _mm512_srli_epi64(entry, EncodeTable::kEntryCodeShift);
    return _mm512_cvtepi64_epi32(_mm512_mask_add_epi64(code, reached, code, _mm512_set1_epi64(1)));
}

LUMARIX_AVX512 inline __m512d widened(__m512 v, int half) {
    return _mm512_cvtps_pd(half ? _mm512_extractf32x8_ps(v, 1) : _mm512_castps512_ps256(v));
}

}  // namespace

LUMARIX_AVX512
void lab_row_to_rgb_avx512(const float* L, const float* a, const float* b, int n, Profile profile,
                           std::uint8_t* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    const EncodeTable& enc = EncodeTable::of(profile);
    const __m512 white_x = splat16(static_cast<float>(kWhiteX));
    const __m512 white_z = splat16(static_cast<float>(kWhiteZ));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512 fy =
            _mm512_div_ps(_mm512_add_ps(_mm512_loadu_ps(L + i), splat16(16.0f)), splat16(116.0f));
        const __m512 fx = _mm512_add_ps(_mm512_div_ps(_mm512_loadu_ps(a + i), splat16(500.0f)), fy);
        const __m512 fz = _mm512_sub_ps(fy, _mm512_div_ps(_mm512_loadu_ps(b + i), splat16(200.0f)));
        const __m512 X = _mm512_mul_ps(lab_g(fx), white_x);
        const __m512 Y = lab_g(fy);
        const __m512 Z = _mm512_mul_ps(lab_g(fz), white_z);
        for (int half = 0; half < 2; ++half) {
            const __m512d x = widened(X, half), y = widened(Y, half), z = widened(Z, half);
            const __m512d zero = _mm512_setzero_pd();
            const __m256i r = code_of(enc, _mm512_max_pd(matrix_row(inv[0], x, y, z), zero));
            const __m256i g = code_of(enc, _mm512_max_pd(matrix_row(inv[1], x, y, z), zero));
            const __m256i bl = code_of(enc, _mm512_max_pd(matrix_row(inv[2], x, y, z), zero));
            std::uint8_t* out = rgb + 3 * (i + 8 * half);
            avx2::store_four(_mm256_castsi256_si128(r), _mm256_castsi256_si128(g),
                             _mm256_castsi256_si128(bl), out);
            avx2::store_four(_mm256_extracti128_si256(r, 1), _mm256_extracti128_si256(g, 1),
                             _mm256_extracti128_si256(bl, 1), out + 12);
        }
    }
    lab_row_to_rgb_avx2(L + i, a + i, b + i, n - i, profile, rgb + 3 * i);
}

}  // namespace lumarix::kernels

#endif
