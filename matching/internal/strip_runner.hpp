#pragma once
// Runs the row pipeline over a target in strips on a pool of workers and
// assembles the result. Each strip sees the whole target's statistics and its
// neighbours' rows, so the result is the same for every strip plan and every
// way of sharing a strip's columns.

#include <stop_token>
#include <vector>

#include "colour/deep_image.hpp"
#include "colour/rgb_image.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/run_progress.hpp"
#include "matching/strip_plan.hpp"

namespace lumarix {

// How the target was shared out.
struct StripSharing {
    int strips = 0;
    int column_shares = 0;  // per strip
};

// With more workers than strips (0: as many as strips), the strips' columns
// are shared out among them, in spans of at least kMinSharedColumns. `progress`,
// when given, counts the jobs (a strip's share of columns) as they finish.
inline constexpr int kMinSharedColumns = 256;
RgbImage match_in_strips(const RgbImage& target, const PreparedMatch& match,
                         const std::vector<StripSpan>& plan, const std::stop_token& stop = {},
                         int workers = 0, StripSharing* sharing = nullptr,
                         RunProgress* progress = nullptr);
// The same over a target of either depth, into a result of `out_type`
// (CV_8UC3 or CV_16UC3); match_in_strips is this with an 8-bit target and
// result.
cv::Mat match_samples_in_strips(const ImageSamples& target, const PreparedMatch& match,
                                const std::vector<StripSpan>& plan, int out_type,
                                const std::stop_token& stop = {}, int workers = 0,
                                StripSharing* sharing = nullptr, RunProgress* progress = nullptr);

}  // namespace lumarix
