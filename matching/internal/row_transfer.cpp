#include "matching/internal/row_transfer.hpp"

#include "colour/simd_clones.hpp"

namespace lumarix {

LUMARIX_SIMD_CLONES
void transfer_values(ChannelTransfer move, float* v, int n) {
    for (int x = 0; x < n; ++x) v[x] = move(v[x]);
}

void map_values(const ChannelMap& map, float* v, int n) {
    for (int x = 0; x < n; ++x) v[x] = map(v[x]);
}

void linear_values(const LinearMap& map, std::array<bool, 3> moved, float* L, float* a, float* b,
                   int n) {
    float* ch[3] = {L, a, b};
    for (int x = 0; x < n; ++x) {
        float out[3];
        map(L[x], a[x], b[x], out);
        for (int c = 0; c < 3; ++c) {
            if (moved[c]) ch[c][x] = out[c];
        }
    }
}

LUMARIX_SIMD_CLONES
void blend_values(const float* own, float strength, float* v, int n) {
    for (int x = 0; x < n; ++x) v[x] = blended_value(own[x], v[x], strength);
}

LUMARIX_SIMD_CLONES
void darken_values(float* L, int n, double strength) {
    for (int x = 0; x < n; ++x) L[x] = grain_value(L[x], strength);
}

LUMARIX_SIMD_CLONES
void structure_values(const float* L, const float* coarse, const float* fine, StructureWeights w,
                      float* out, int n) {
    for (int x = 0; x < n; ++x) out[x] = structure_value(L[x], coarse[x], fine[x], w);
}

}  // namespace lumarix
