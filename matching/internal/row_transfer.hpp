#pragma once
// The row kernels of the transfers and the grain, in place over n values.

#include <array>

#include "matching/internal/pixel_ops.hpp"
#include "matching/internal/transfer_maps.hpp"

namespace lumarix {

void transfer_values(ChannelTransfer move, float* v, int n);
// The transfer, each value then blended from its own towards the moved one.
void transfer_values_blended(ChannelTransfer move, float strength, float* v, int n);
void map_values(const ChannelMap& map, float* v, int n);
void map_values_blended(const ChannelMap& map, float strength, float* v, int n);
// The linear map over the three channels; only the channels marked `moved`
// change, each blended by `strength` when `blend` is set.
void linear_values(const LinearMap& map, std::array<bool, 3> moved, bool blend, float strength,
                   float* L, float* a, float* b, int n);
void darken_values(float* L, int n, double strength);

}  // namespace lumarix
