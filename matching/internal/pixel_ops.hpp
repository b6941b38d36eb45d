#pragma once
// The per-value arithmetic of the transfer and the two lightness enhancements,
// shared by the whole-image operations and the row pipeline.

#include <algorithm>

#include "matching/lab_stats.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

// The grain operation on its own acts for any strength above this.
inline constexpr double kGrainGuard = 0.0;
inline constexpr double kGrainKnee = 60.0;
inline constexpr double kGrainDepth = 25.0;
inline constexpr double kCoarseWeight = 0.6;
inline constexpr double kFineWeight = 0.3;
inline constexpr float kLightnessMin = 0.0f;
inline constexpr float kLightnessMax = 100.0f;

// Clamp that sends NaN to the lower bound.
inline float clamp_lightness(float v) {
    if (!(v > kLightnessMin)) return kLightnessMin;
    return v < kLightnessMax ? v : kLightnessMax;
}

struct ChannelTransfer {
    float target_mean;
    float ratio;
    float reference_mean;

    float operator()(float x) const { return (x - target_mean) * ratio + reference_mean; }
};

// The divisor carries the guard once more on top of the one in the target's
// deviation, so that the ratio stays finite for any statistics handed in.
inline ChannelTransfer channel_transfer(const LabStats& reference, const LabStats& target, int c) {
    const float ratio = reference.deviation[c] / (target.deviation[c] + kDeviationGuard);
    return {target.mean[c], ratio, reference.mean[c]};
}

// The target's own value moved a share `strength` of the way to its matched value.
inline float blended_value(float own, float matched, float strength) {
    return own + (matched - own) * strength;
}

// Whether channel c (L, a, b) is moved by a transfer of `channels`.
inline bool moves_channel(MatchChannels channels, int c) {
    switch (channels) {
        case MatchChannels::lightness:
            return c == 0;
        case MatchChannels::colour:
            return c != 0;
        case MatchChannels::all:
            break;
    }
    return true;
}

inline float grain_value(float L, double strength) {
    const double l = static_cast<double>(L);
    const double mask = std::clamp((kGrainKnee - l) / kGrainKnee, 0.0, 1.0);
    // Where nothing is darkened the product is skipped, so that an enormous
    // strength cannot turn 0 x inf into NaN.
    const double darkening = mask > 0.0 ? (strength * kGrainDepth) * mask : 0.0;
    const double out = std::clamp(l - darkening, 0.0, 100.0);
    return static_cast<float>(out);
}

struct StructureWeights {
    float coarse;
    float fine;
};

inline StructureWeights structure_weights(double strength) {
    return {static_cast<float>(strength * kCoarseWeight),
            static_cast<float>(strength * kFineWeight)};
}

inline float structure_value(float L, float coarse_blur, float fine_blur, StructureWeights w) {
    float boosted = L + (L - coarse_blur) * w.coarse;
    boosted = boosted + (L - fine_blur) * w.fine;
    return clamp_lightness(boosted);
}

}  // namespace lumarix
