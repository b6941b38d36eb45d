// The AVX2 form of the Lab-to-RGB row kernel. Each lane does the baseline's
// operations in the baseline's order (lab_rows.cpp), and the encode lookup is
// EncodeTable::code_of four values at a time, through its packed table, so every
// code is the same.

#include "colour/lab_row_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

#include "colour/avx2_helpers.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix::kernels {
namespace {

using namespace avx2;

// The white's Y is 1: multiplying by it changes nothing and is left out.
static_assert(kWhiteY == 1.0);

// The inverse Lab function g of eight values, as lab_g gives it.
LUMARIX_AVX2 inline __m256 lab_g(__m256 t) {
    const __m256 cube = _mm256_mul_ps(_mm256_mul_ps(t, t), t);
    const __m256 above = _mm256_cmp_ps(cube, splat(0.008856f), _CMP_GT_OQ);
    if (_mm256_movemask_ps(above) == 0xFF) return cube;
    const __m256 linear =
        _mm256_div_ps(_mm256_sub_ps(_mm256_mul_ps(splat(116.0f), t), splat(16.0f)), splat(903.3f));
    return _mm256_blendv_ps(linear, cube, above);
}

// EncodeTable::code_of for four linear values, as 32-bit codes, through the table's packed
// entries: one read a value. The four reads are plain loads, which here beat a gather.
LUMARIX_AVX2 inline __m128i code_of(const EncodeTable& table, __m256d linear) {
    __m256d x = _mm256_max_pd(linear, splat(EncodeTable::kLowest));
    x = _mm256_min_pd(x, splat(1.0));
    const __m256i bits = _mm256_castpd_si256(x);
    const __m256i bucket = _mm256_sub_epi64(_mm256_srli_epi64(bits, EncodeTable::kShift),
                                            _mm256_set1_epi64x(EncodeTable::kBase));
    alignas(32) std::int64_t index[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), bucket);
    const std::int64_t* entries = table.bucket_entries();
    const __m256i entry = _mm256_setr_epi64x(entries[index[0]], entries[index[1]],
                                             entries[index[2]], entries[index[3]]);
    const __m256i within = _mm256_set1_epi64x(EncodeTable::kWithinBucket);
    const __m256i reached =
        _mm256_cmpgt_epi64(_mm256_and_si256(bits, within), _mm256_and_si256(entry, within));
    const __m256i code =
        _mm256_sub_epi64(_mm256_srli_epi64(entry, EncodeTable::kEntryCodeShift), reached);
    return _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(code, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

}  // namespace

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
