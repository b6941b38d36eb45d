#pragma once
// MatchParams committed for one run, once both images' statistics are known:
// the move of each channel, which enhancements pass their gates, and the
// structure weights. Every row of the run reads it; nothing in it changes.

#include <array>
#include <cstdint>

#include "matching/lab_stats.hpp"
#include "matching/match_params.hpp"
#include "matching/pixel_ops.hpp"

namespace lumarix {

struct PreparedMatch {
    Profile profile = Profile::sRGB;
    std::array<ChannelTransfer, 3> move{};
    std::array<bool, 3> moved{true, true, true};  // channels the transfer moves
    bool blend = false;                           // whether the strength is below 1
    float strength = 1.0f;
    bool grain = false;  // whether the grain passed its gate
    double grain_strength = 0.0;
    bool structure = false;  // whether the structure passed its gate
    StructureWeights weights{};
    EdgeMode edges = EdgeMode::mirrored;

    // The per-pixel steps before the blurs, in place over n values of each channel.
    void transfer(float* L, float* a, float* b, int n) const;
    void transfer_lightness(float* L, int n) const;
    // The end of every row: back to RGB (the structure step has already been
    // applied to L where it acts).
    void finish(const float* L, const float* a, const float* b, int n, std::uint8_t* rgb) const;
};

PreparedMatch prepare_match(const MatchParams& params, const LabStats& reference,
                            const LabStats& target);

}  // namespace lumarix
