/*
 * Loops that rewrite n floats in place, one value at a time; n of zero or less changes nothing.
 */
#include "matching/row_transfer.hpp"

#include "colour/simd_clones.hpp"

namespace lumarix {

LUMARIX_SIMD_CLONES
void transfer_values(ChannelTransfer move, float* v, int n) {
    for (int x = 0; x < n; ++x) v[x] = move(v[x]);
}

LUMARIX_SIMD_CLONES
void transfer_values_blended(ChannelTransfer move, float strength, float* v, int n) {
    // move reads v[x] before the assignment replaces it.
    for (int x = 0; x < n; ++x) v[x] = blended_value(v[x], move(v[x]), strength);
}

LUMARIX_SIMD_CLONES
void darken_values(float* L, int n, double strength) {
    for (int x = 0; x < n; ++x) L[x] = grain_value(L[x], strength);
}

}  // namespace lumarix
