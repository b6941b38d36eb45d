#pragma once
// The row kernels of the transfer and the grain, in place over n values.

#include "matching/pixel_ops.hpp"

namespace lumarix {

void transfer_values(ChannelTransfer move, float* v, int n);
// The transfer, each value then blended from its own towards the moved one.
void transfer_values_blended(ChannelTransfer move, float strength, float* v, int n);
void darken_values(float* L, int n, double strength);

}  // namespace lumarix
