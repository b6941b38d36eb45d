#pragma once
// The transfers of the histogram and linear methods, made once per run from
// both images' statistics, and their per-pixel arithmetic.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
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
// becomes the reference's: the pixels of each of the target's bins take the
// reference's values at the same shares of pixels. A target of few values (a
// palette: no more than twice the reference's distinct values) is matched value
// onto value: a bin of one value takes the reference's value at the middle of
// its share, one of the reference's values; a bin of several is spread about
// the mean of those reference values as widely as they are spread, never past
// them. Any other target is matched onto the straight line between the
// reference's values, each reached at the top of its share: a bin of one value
// takes the line's value half its share above the top of its share, a bin of
// several spreads evenly from the line's value at its share's start to the one
// at its top; lightness is then raised by half a code value of the grey of that
// lightness under the profile, which the truncating way back to 8 bits takes
// off. Values below or above every bin the target fills take the least or
// greatest value mapped.
struct ChannelMap {
    struct Bin {
        float centre = 0.0f;  // the target's mean in the bin
        float value = 0.0f;   // what the centre maps to
        float slope = 0.0f;
        float least = 0.0f;
        float most = 0.0f;
    };
    double low = 0.0;
    double bins_per_unit = 1.0;
    std::int64_t first = 0;  // the histogram bin of bins[0]
    std::vector<Bin> bins;

    float operator()(float x) const {
        // The bin as the statistics found it: exact in double; at or above
        // first (0 or more), truncation is the floor.
        const double t = (static_cast<double>(x) - low) * bins_per_unit;
        if (!(t >= static_cast<double>(first))) return bins.front().least;  // NaN too
        if (!(t < static_cast<double>(first) + static_cast<double>(bins.size()))) {
            return bins.back().most;
        }
        const Bin& b = bins[static_cast<std::size_t>(static_cast<std::int64_t>(t) - first)];
        return std::clamp(b.value + b.slope * (x - b.centre), b.least, b.most);
    }
};

// What a histogram map aims at. `delivered_8bit`: the result as the 8-bit way
// back delivers it (that way truncates, so lightness is raised by what it takes
// off); `rounded`: the same for a result that rounds (16 bits), not raised;
// `moments`: every target matched value onto value (as a palette is), which
// lands the reference's means and deviations, for a gamut fit that measures the
// way back itself and aims the delivered moments at the transfer's.
enum class HistogramAim { delivered_8bit, rounded, moments };

// `channel`: 0 for L (raised under `profile` for `delivered_8bit`), 1 or 2 for a or b.
ChannelMap histogram_map(const ChannelHistogram& reference, const ChannelHistogram& target,
                         Profile profile, int channel, HistogramAim aim);

// The three channels' maps, made once for a pair of statistics and shared by
// every run on them (a preview's slider moves), for each aim.
struct HistogramMaps {
    std::array<ChannelMap, 3> truncated;  // delivered_8bit; a and b serve `rounded` too
    ChannelMap rounded_lightness;
    std::array<ChannelMap, 3> moments;

    const ChannelMap& of(HistogramAim aim, int c) const;
};
// Needs both images' histograms. Every aim's maps, or `only` one's.
std::shared_ptr<const HistogramMaps> histogram_maps(
    const MatchStats& reference, const MatchStats& target, Profile profile,
    std::optional<HistogramAim> only = std::nullopt);

}  // namespace lumarix
