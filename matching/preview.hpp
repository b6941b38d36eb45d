#pragma once
// The interactive preview: the matching sequence on copies of both images
// brought down to the target's working size.

#include <string_view>

#include "colour/rgb_image.hpp"
#include "matching/thread_limits.hpp"

namespace lumarix {

// Width and height at which a target of `cols` x `rows` is previewed: both
// scaled by preview_size / longer side and truncated when that is below 1,
// otherwise the target's own size. Throws std::invalid_argument when a side
// truncates to 0 or preview_size is below 1.
struct PreviewSize {
    int width;
    int height;
    bool resized;
};
PreviewSize preview_working_size(int cols, int rows, int preview_size);

RgbImage quick_preview_process(const RgbImage& src_rgb, const RgbImage& tgt_rgb,
                               std::string_view cs = "sRGB", double grain_strength = 1.0,
                               double structure_strength = 2.0, int preview_size = 800,
                               int workers = logical_processor_count());

}  // namespace lumarix
