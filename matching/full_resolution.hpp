#pragma once
// The full-resolution run: the whole target matched in parallel strips.

#include <stop_token>
#include <string_view>

#include "colour/rgb_image.hpp"
#include "matching/edge_mode.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

// Writes "🔥 CPU cores: N | Grain: G | Struct: S" to standard output, then
// returns the matched target at its own size. Throws on a bad profile key,
// an empty image, or the first strip failure (after every strip has finished);
// throws RunStopped soon after `stop` is requested. The structure blurs see past
// the edges as `edges` says.
RgbImage process_multicore(const RgbImage& src_rgb, const RgbImage& tgt_rgb, std::string_view cs,
                           double grain_strength, double structure_strength,
                           int workers = logical_processor_count(),
                           const std::stop_token& stop = {}, EdgeMode edges = EdgeMode::mirrored);

}  // namespace lumarix
