// The AVX-512 form of the Lab-to-RGB row kernel: the AVX2 form's operations
// (lab_to_rgb_avx2.cpp) sixteen pixels at a time, so every code is the
// baseline's.

#include "colour/lab_row_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined
// register, which its own warning then takes for an uninitialised read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <algorithm>
#include <array>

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
LUMARIX_AVX512 inline __m512i code_of(const EncodeTable& table, __m512d linear) {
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
    return _mm512_mask_add_epi64(code, reached, code, _mm512_set1_epi64(1));
}

// Sixteen linear values' codes as 32-bit integers, the first eight's first: the
// low halves of two registers of 64-bit codes, gathered by one permutation.
LUMARIX_AVX512 inline __m512i codes_of_sixteen(const EncodeTable& table, const double* linear) {
    const __m512i even =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    return _mm512_permutex2var_epi32(code_of(table, _mm512_load_pd(linear)), even,
                                     code_of(table, _mm512_load_pd(linear + 8)));
}

// Interleaves sixteen pixels' codes, [j, j + 16) of each channel's, into 48
// bytes at `out`: each pixel's three codes packed in one 32-bit lane, then the
// lanes' low three bytes gathered by one byte permutation.
LUMARIX_AVX512 inline void store_sixteen(const std::int32_t (*codes)[128], int j,
                                         std::uint8_t* out) {
    const __m512i r = _mm512_load_si512(codes[0] + j);
    const __m512i g = _mm512_load_si512(codes[1] + j);
    const __m512i b = _mm512_load_si512(codes[2] + j);
    const __m512i packed =
        _mm512_or_si512(r, _mm512_or_si512(_mm512_slli_epi32(g, 8), _mm512_slli_epi32(b, 16)));
    // Within each 128-bit lane, four pixels' 12 bytes first ...
    const __m256i pick = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0,
                                          1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m512i lanes = _mm512_inserti64x4(
        _mm512_castsi256_si512(_mm256_shuffle_epi8(_mm512_castsi512_si256(packed), pick)),
        _mm256_shuffle_epi8(_mm512_extracti64x4_epi64(packed, 1), pick), 1);
    // ... then the four lanes' 12 bytes side by side.
    const __m512i together = _mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15), lanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(together));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm512_extracti32x4_epi32(together, 2));
}

// Pixels a block: the passes over a block keep its values in the first cache.
constexpr int kBlock = 128;

}  // namespace

// Each block in passes: fx, fy and fz; X, Y and Z (in float, as the baseline);
// the linear R, G and B; their codes; the interleaved bytes, sixteen pixels a store. Each pass is a
// short chain of operations a group, so that many groups are in flight at once.
LUMARIX_AVX512
void lab_row_to_rgb_avx512(const float* L, const float* a, const float* b, int n, Profile profile,
                           std::uint8_t* rgb) {
    const Matrix3& inv = xyz_to_rgb_matrix(profile);
    const EncodeTable& enc = EncodeTable::of(profile);
    const __m512 white_x = splat16(static_cast<float>(kWhiteX));
    const __m512 white_z = splat16(static_cast<float>(kWhiteZ));
    alignas(64) float xyz[3][kBlock];  // f, then X, Y, Z
    alignas(64) double linear[3][kBlock];
    alignas(64) std::int32_t codes[3][kBlock];
    int i = 0;
    while (i + 16 <= n) {
        const int count = std::min(kBlock, (n - i) & ~15);
        for (int j = 0; j < count; j += 16) {
            const int k = i + j;
            const __m512 fy = _mm512_div_ps(_mm512_add_ps(_mm512_loadu_ps(L + k), splat16(16.0f)),
                                            splat16(116.0f));
            const __m512 fx =
                _mm512_add_ps(_mm512_div_ps(_mm512_loadu_ps(a + k), splat16(500.0f)), fy);
            const __m512 fz =
                _mm512_sub_ps(fy, _mm512_div_ps(_mm512_loadu_ps(b + k), splat16(200.0f)));
            _mm512_store_ps(xyz[0] + j, fx);
            _mm512_store_ps(xyz[1] + j, fy);
            _mm512_store_ps(xyz[2] + j, fz);
        }
        for (int j = 0; j < count; j += 16) {
            _mm512_store_ps(xyz[0] + j, _mm512_mul_ps(lab_g(_mm512_load_ps(xyz[0] + j)), white_x));
            _mm512_store_ps(xyz[1] + j, lab_g(_mm512_load_ps(xyz[1] + j)));
            _mm512_store_ps(xyz[2] + j, _mm512_mul_ps(lab_g(_mm512_load_ps(xyz[2] + j)), white_z));
        }
        for (int j = 0; j < count; j += 8) {
            const __m512d x = _mm512_cvtps_pd(_mm256_load_ps(xyz[0] + j));
            const __m512d y = _mm512_cvtps_pd(_mm256_load_ps(xyz[1] + j));
            const __m512d z = _mm512_cvtps_pd(_mm256_load_ps(xyz[2] + j));
            const __m512d zero = _mm512_setzero_pd();
            for (int c = 0; c < 3; ++c) {
                _mm512_store_pd(linear[c] + j, _mm512_max_pd(matrix_row(inv[c], x, y, z), zero));
            }
        }
        for (int c = 0; c < 3; ++c) {
            for (int j = 0; j < count; j += 16) {
                _mm512_store_si512(codes[c] + j, codes_of_sixteen(enc, linear[c] + j));
            }
        }
        for (int j = 0; j < count; j += 16) store_sixteen(codes, j, rgb + 3 * (i + j));
        i += count;
    }
    lab_row_to_rgb_avx2(L + i, a + i, b + i, n - i, profile, rgb + 3 * i);
}

}  // namespace lumarix::kernels

#endif
