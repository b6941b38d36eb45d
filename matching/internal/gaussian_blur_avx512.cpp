// The AVX-512 forms of the blur kernels: the AVX2 forms' blocks
// (gaussian_blur_avx2.cpp) sixteen columns wide, each output summed in the
// baseline's order (centre first, then the mirrored pairs from the outside in);
// blocks of eight and single columns finish a row as there. The column blocks
// keep the tap rows they have loaded in registers from one step to the next.

#include "matching/internal/blur_kernels.hpp"

#if LUMARIX_HAVE_AVX2_KERNELS

#include <immintrin.h>

namespace lumarix::kernels {
namespace {

// The two register widths the blocks come in.
struct Wide {
    using V = __m512;
    static constexpr int kLanes = 16;
    LUMARIX_AVX512 static V load(const float* p) { return _mm512_loadu_ps(p); }
    LUMARIX_AVX512 static void store(float* p, V v) { _mm512_storeu_ps(p, v); }
    LUMARIX_AVX512 static V splat(float v) { return _mm512_set1_ps(v); }
    LUMARIX_AVX512 static V add(V a, V b) { return _mm512_add_ps(a, b); }
    LUMARIX_AVX512 static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
};
struct Narrow {
    using V = __m256;
    static constexpr int kLanes = 8;
    LUMARIX_AVX512 static V load(const float* p) { return _mm256_loadu_ps(p); }
    LUMARIX_AVX512 static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    LUMARIX_AVX512 static V splat(float v) { return _mm256_set1_ps(v); }
    LUMARIX_AVX512 static V add(V a, V b) { return _mm256_add_ps(a, b); }
    LUMARIX_AVX512 static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
};

// Outputs [x, x + 16 B) of a padded row.
template <int B>
LUMARIX_AVX512 inline void row_block(const float* p, int x, int reach, const float* kw,
                                     float* out) {
    using W = Wide;
    W::V acc[B];
    const W::V centre = W::splat(kw[reach]);
    for (int b = 0; b < B; ++b) acc[b] = W::mul(centre, W::load(p + x + reach + W::kLanes * b));
    for (int i = 0; i < reach; ++i) {
        const W::V wi = W::splat(kw[i]);
        const float* left = p + x + i;
        const float* right = p + x + 2 * reach - i;
        for (int b = 0; b < B; ++b) {
            const W::V pair = W::add(W::load(left + W::kLanes * b), W::load(right + W::kLanes * b));
            acc[b] = W::add(acc[b], W::mul(wi, pair));
        }
    }
    for (int b = 0; b < B; ++b) W::store(out + x + W::kLanes * b, acc[b]);
}

// Columns [x, x + lanes B) of output rows [g0, g0 + G). Output row g0 + g
// takes tap rows g0 + g + i and g0 + g + 2 reach - i at step i, so from one
// step to the next the G top rows move down by one and the G bottom rows up by
// one: the rows loaded stay in registers and each step loads one new top row
// and one new bottom row, not 2 G rows (the taps' rings are larger than the
// first-level cache).
template <class W, int G, int B>
LUMARIX_AVX512 inline void column_block(const float* const* rows, int g0, int x, int reach,
                                        const float* kw, float* const* out) {
    using V = typename W::V;
    V acc[G][B];
    const V centre = W::splat(kw[reach]);
    for (int g = 0; g < G; ++g) {
        const float* c = rows[g0 + g + reach] + x;
        for (int b = 0; b < B; ++b) acc[g][b] = W::mul(centre, W::load(c + W::kLanes * b));
    }
    // top[g]: row g0 + g + i; bottom[g]: row g0 + g + 2 reach - i.
    V top[G][B], bottom[G][B];
    for (int g = 0; g < G; ++g) {
        const float* t = rows[g0 + g] + x;
        const float* u = rows[g0 + g + 2 * reach] + x;
        for (int b = 0; b < B; ++b) {
            top[g][b] = W::load(t + W::kLanes * b);
            bottom[g][b] = W::load(u + W::kLanes * b);
        }
    }
    for (int i = 0; i < reach; ++i) {
        const V wi = W::splat(kw[i]);
        for (int g = 0; g < G; ++g) {
            for (int b = 0; b < B; ++b) {
                acc[g][b] = W::add(acc[g][b], W::mul(wi, W::add(top[g][b], bottom[g][b])));
            }
        }
        if (i + 1 == reach) break;
        const float* t = rows[g0 + G + i] + x;              // row g0 + (G - 1) + (i + 1)
        const float* u = rows[g0 + 2 * reach - i - 1] + x;  // row g0 + 0 + 2 reach - (i + 1)
        for (int b = 0; b < B; ++b) {
            for (int g = 0; g + 1 < G; ++g) top[g][b] = top[g + 1][b];
            top[G - 1][b] = W::load(t + W::kLanes * b);
            for (int g = G - 1; g > 0; --g) bottom[g][b] = bottom[g - 1][b];
            bottom[0][b] = W::load(u + W::kLanes * b);
        }
    }
    for (int g = 0; g < G; ++g) {
        for (int b = 0; b < B; ++b) W::store(out[g0 + g] + x + W::kLanes * b, acc[g][b]);
    }
}

// Eight rows a block, one register wide: the window of rows is then 24 registers.
LUMARIX_AVX512 inline int column_blocks_of_eight(const float* const* rows, int g0, int w, int reach,
                                                 const float* kw, float* const* out) {
    int x = 0;
    for (; x + 16 <= w; x += 16) column_block<Wide, 8, 1>(rows, g0, x, reach, kw, out);
    for (; x + 8 <= w; x += 8) column_block<Narrow, 8, 1>(rows, g0, x, reach, kw, out);
    return x;
}

template <int G>
LUMARIX_AVX512 inline int column_blocks(const float* const* rows, int g0, int w, int reach,
                                        const float* kw, float* const* out) {
    int x = 0;
    for (; x + 32 <= w; x += 32) column_block<Wide, G, 2>(rows, g0, x, reach, kw, out);
    for (; x + 16 <= w; x += 16) column_block<Wide, G, 1>(rows, g0, x, reach, kw, out);
    for (; x + 8 <= w; x += 8) column_block<Narrow, G, 1>(rows, g0, x, reach, kw, out);
    return x;
}

}  // namespace

LUMARIX_AVX512
void blur_padded_row_avx512(const float* padded, int n, int reach, const float* weights,
                            float* out) {
    int x = 0;
    for (; x + 64 <= n; x += 64) row_block<4>(padded, x, reach, weights, out);
    for (; x + 16 <= n; x += 16) row_block<1>(padded, x, reach, weights, out);
    blur_padded_row_avx2(padded + x, n - x, reach, weights, out + x);
}

LUMARIX_AVX512
void blur_column_rows_avx512(const float* const* rows, int count, int w, int reach,
                             const float* weights, float* const* out) {
    int g0 = 0, x = 0;
    for (; g0 + 8 <= count; g0 += 8) x = column_blocks_of_eight(rows, g0, w, reach, weights, out);
    for (; g0 + 4 <= count; g0 += 4) x = column_blocks<4>(rows, g0, w, reach, weights, out);
    for (; g0 < count; ++g0) x = column_blocks<1>(rows, g0, w, reach, weights, out);
    // The last columns, fewer than 8, one value at a time in the same order.
    for (; x < w; ++x) {
        for (int g = 0; g < count; ++g) {
            float o = weights[reach] * rows[g + reach][x];
            for (int i = 0; i < reach; ++i) {
                o = o + weights[i] * (rows[g + i][x] + rows[g + 2 * reach - i][x]);
            }
            out[g][x] = o;
        }
    }
}

}  // namespace lumarix::kernels

#endif
