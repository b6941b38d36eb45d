#pragma once
// The row kernels of the transfers and the grain, in place over n values, and
// of the structure step.

#include <array>

#include "matching/internal/pixel_ops.hpp"
#include "matching/internal/transfer_maps.hpp"

namespace lumarix {

void transfer_values(ChannelTransfer move, float* v, int n);
void map_values(const ChannelMap& map, float* v, int n);
// The linear map over the three channels; only the channels marked `moved` change.
void linear_values(const LinearMap& map, std::array<bool, 3> moved, float* L, float* a, float* b,
                   int n);
// Each matched value v blended back towards its own value by `strength`.
void blend_values(const float* own, float strength, float* v, int n);
void darken_values(float* L, int n, double strength);
// structure_value of each of n lightness values and its two blurs, into `out`.
void structure_values(const float* L, const float* coarse, const float* fine, StructureWeights w,
                      float* out, int n);

}  // namespace lumarix
