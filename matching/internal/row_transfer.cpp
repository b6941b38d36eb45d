/*
 * Runs the per-value formulas of the match over whole rows. The kernels overwrite their input,
 * except structure_values, which writes to a separate row. linear_values chooses a loop
 * specialised for the channels to store, with a general loop for the remaining combinations, and
 * darken_values chooses between an AVX-512 kernel and the cloned loop.
 */
#include "matching/internal/row_transfer.hpp"

#include "colour/simd_clones.hpp"
#include "matching/internal/grain_kernels.hpp"

namespace lumarix {
namespace {

// The linear map over n pixels, storing the channels marked; the three
// results of a pixel are made from its three inputs before any is stored.
template <bool kL, bool kA, bool kB>
[[gnu::always_inline]] inline void linear_pixels(const LinearMap& map, float* __restrict L,
                                                 float* __restrict a, float* __restrict b, int n) {
    // Local copies: stores through L, a and b could otherwise alias the map's floats and force
    // them to be reloaded for each pixel.
    const std::array<float, 9> m = map.m;
    const std::array<float, 3> t = map.target_mean, r = map.reference_mean;
    for (int x = 0; x < n; ++x) {
        const float d0 = L[x] - t[0], d1 = a[x] - t[1], d2 = b[x] - t[2];
        float out[3];
        for (int i = 0; i < 3; ++i) {
            // Offsets from the target mean are mixed by row i of the matrix, then moved to the
            // reference mean. With a first row of (1, 0, 0), target mean 50 and reference mean 60,
            // L = 55 becomes 65.
            float v = m[3 * i] * d0;
            v = v + m[3 * i + 1] * d1;
            v = v + m[3 * i + 2] * d2;
            out[i] = v + r[i];
        }
        // The flags are template constants, so each version is compiled without these branches; an
        // unmarked channel is still read as input.
        if (kL) L[x] = out[0];
        if (kA) a[x] = out[1];
        if (kB) b[x] = out[2];
    }
}

LUMARIX_SIMD_CLONES
void linear_every_channel(const LinearMap& map, float* L, float* a, float* b, int n) {
    linear_pixels<true, true, true>(map, L, a, b, n);
}

LUMARIX_SIMD_CLONES
void linear_lightness(const LinearMap& map, float* L, float* a, float* b, int n) {
    linear_pixels<true, false, false>(map, L, a, b, n);
}

LUMARIX_SIMD_CLONES
void linear_colour(const LinearMap& map, float* L, float* a, float* b, int n) {
    linear_pixels<false, true, true>(map, L, a, b, n);
}

LUMARIX_SIMD_CLONES
void darken_values_cloned(float* L, int n, double strength) {
    for (int x = 0; x < n; ++x) L[x] = grain_value(L[x], strength);
}

}  // namespace

LUMARIX_SIMD_CLONES
void transfer_values(ChannelTransfer move, float* v, int n) {
    for (int x = 0; x < n; ++x) v[x] = move(v[x]);
}

void map_values(const ChannelMap& map, float* v, int n) {
    for (int x = 0; x < n; ++x) v[x] = map(v[x]);
}

void linear_values(const LinearMap& map, std::array<bool, 3> moved, float* L, float* a, float* b,
                   int n) {
    if (moved[0] && moved[1] && moved[2]) {
        linear_every_channel(map, L, a, b, n);
    } else if (!moved[0] && moved[1] && moved[2]) {
        linear_colour(map, L, a, b, n);
    } else if (moved[0] && !moved[1] && !moved[2]) {
        linear_lightness(map, L, a, b, n);
    } else {
        // Takes the other combinations, such as L and a without b, or a alone. The map fills out
        // before the stores, so no result feeds into another of the same pixel.
        float* ch[3] = {L, a, b};
        for (int x = 0; x < n; ++x) {
            float out[3];
            map(L[x], a[x], b[x], out);
            for (int c = 0; c < 3; ++c) {
                if (moved[c]) ch[c][x] = out[c];
            }
        }
    }
}

LUMARIX_SIMD_CLONES
void blend_values(const float* own, float strength, float* v, int n) {
    for (int x = 0; x < n; ++x) v[x] = blended_value(own[x], v[x], strength);
}

void darken_values(float* L, int n, double strength) {
#if LUMARIX_HAVE_AVX2_KERNELS
    // Compiled only where the AVX2 kernels are built in, and then chosen at run time.
    if (avx512_kernels()) return kernels::darken_values_avx512(L, n, strength);
#endif
    darken_values_cloned(L, n, strength);
}

LUMARIX_SIMD_CLONES
void structure_values(const float* L, const float* coarse, const float* fine, StructureWeights w,
                      float* out, int n) {
    for (int x = 0; x < n; ++x) out[x] = structure_value(L[x], coarse[x], fine[x], w);
}

}  // namespace lumarix
