#pragma once
// The transfers of the histogram and linear methods, made once per run from
// both images' statistics, and their per-pixel arithmetic.

#include <array>
#include <vector>

#include "matching/match_stats.hpp"

namespace lumarix {

// x -> reference_mean + m (x - target_mean), over (L, a, b).
struct LinearMap {
    std::array<float, 9> m{};  // row-major
    std::array<float, 3> target_mean{};
    std::array<float, 3> reference_mean{};

    void operator()(float L, float a, float b, float* out) const {
        const float d[3] = {L - target_mean[0], a - target_mean[1], b - target_mean[2]};
        for (int i = 0; i < 3; ++i) {
            float v = m[3 * i] * d[0];
            v = v + m[3 * i + 1] * d[1];
            v = v + m[3 * i + 2] * d[2];
            out[i] = v + reference_mean[i];
        }
    }
};

// Of the least change that turns the target's Gaussian (mean and covariance)
// into the reference's. Needs both images' covariances.
LinearMap linear_map(const MatchStats& reference, const MatchStats& target);

// One channel's values mapped monotonically so that the target's distribution
// becomes the reference's: the value at each edge of the target's bins is the
// reference's value at the same share of pixels, and values between two edges
// are interpolated between them.
struct ChannelMap {
    float low = 0.0f;
    float bins_per_unit = 1.0f;
    std::vector<float> at_edges;  // bins + 1 values

    float operator()(float x) const {
        const int bins = static_cast<int>(at_edges.size()) - 1;
        float t = (x - low) * bins_per_unit;
        if (!(t > 0.0f)) t = 0.0f;  // NaN maps to the lowest value
        if (t > static_cast<float>(bins)) t = static_cast<float>(bins);
        const int i = std::min(static_cast<int>(t), bins - 1);
        const float f = t - static_cast<float>(i);
        return at_edges[i] + (at_edges[i + 1] - at_edges[i]) * f;
    }
};

ChannelMap histogram_map(const ChannelHistogram& reference, const ChannelHistogram& target);

}  // namespace lumarix
