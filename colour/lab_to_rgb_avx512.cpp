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

// Pixels a block: the passes over a block keep its values in the first cache.
constexpr int kBlock = 128;

}  // namespace

// Each block in passes: fx, fy and fz; X, Y and Z (in float, as the baseline);
// the linear R, G and B; their codes; the interleaved bytes. Each pass is a short chain of
// operations a group, so that many groups are in flight at once.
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
            for (int j = 0; j < count; j += 8) {
                _mm256_store_si256(reinterpret_cast<__m256i*>(codes[c] + j),
                                   code_of(enc, _mm512_load_pd(linear[c] + j)));
            }
        }
        for (int j = 0; j < count; j += 4) {
            avx2::store_four(_mm_load_si128(reinterpret_cast<const __m128i*>(codes[0] + j)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(codes[1] + j)),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(codes[2] + j)),
                             rgb + 3 * (i + j));
        }
        i += count;
    }
    lab_row_to_rgb_avx2(L + i, a + i, b + i, n - i, profile, rgb + 3 * i);
}

}  // namespace lumarix::kernels

#endif
