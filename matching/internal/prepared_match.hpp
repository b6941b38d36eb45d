#pragma once
// MatchParams committed for one run, once both images' statistics are known:
// the transfer of the chosen method, which channels it moves and how far,
// which enhancements pass their gates, and the structure weights. Every row of
// the run reads it; nothing in it changes.

#include <array>
#include <cstdint>
#include <memory>

#include "matching/internal/pixel_ops.hpp"
#include "matching/internal/transfer_maps.hpp"
#include "matching/lab_stats.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"

namespace lumarix {

struct PreparedMatch {
    Profile profile = Profile::sRGB;
    MatchMethod method = MatchMethod::mean_deviation;
    std::array<ChannelTransfer, 3> move{};            // mean and deviation
    std::shared_ptr<const HistogramMaps> maps;        // histogram
    HistogramAim aim = HistogramAim::delivered_8bit;  // histogram: which of the maps
    std::shared_ptr<const LinearMap> linear;          // linear
    // Last, where the gamut is fitted: a shift and scale of each moved channel
    // (see gamut_fit.hpp).
    bool corrected = false;
    std::array<ChannelTransfer, 3> correction{};
    std::array<bool, 3> moved{true, true, true};  // channels the transfer moves
    bool blend = false;                           // whether the strength is below 1
    float strength = 1.0f;
    bool grain = false;  // whether the grain passed its gate
    double grain_strength = 0.0;
    bool structure = false;  // whether the structure passed its gate
    StructureWeights weights{};
    EdgeMode edges = EdgeMode::mirrored;

    // Whether the matched lightness depends on the lightness alone; when not
    // (the linear method moving L), transfer_lightness may not be used.
    bool lightness_alone() const { return method != MatchMethod::linear || !moved[0]; }
    // The per-pixel steps before the blurs, in place over n values of each channel.
    void transfer(float* L, float* a, float* b, int n) const;
    void transfer_lightness(float* L, int n) const;
    // The end of every row: back to RGB (the structure step has already been
    // applied to L where it acts).
    void finish(const float* L, const float* a, const float* b, int n, std::uint8_t* rgb) const;
    // The same at 16 bits, quantised from the same float values.
    void finish(const float* L, const float* a, const float* b, int n, std::uint16_t* rgb) const;
    // Into a row of a CV_8UC3 or CV_16UC3 output (`depth` CV_8U or CV_16U), at pixel 0 of `row`.
    void finish_into(const float* L, const float* a, const float* b, int n, int depth,
                     std::uint8_t* row) const;
};

// How the result's samples are made: 8-bit codes by truncation, or samples
// rounded (16 bits).
enum class ResultDepth { truncated_8bit, rounded };

// Throws InputError for a strength outside [0, 1], std::logic_error for
// statistics that lack what the method needs.
// The histogram method takes `maps` when given (made from these statistics),
// or makes them for a result of that depth.
PreparedMatch prepare_match(const MatchParams& params, const MatchStats& reference,
                            const MatchStats& target,
                            std::shared_ptr<const HistogramMaps> maps = nullptr,
                            ResultDepth depth = ResultDepth::truncated_8bit);
// For the mean and deviation method, from the moments alone.
PreparedMatch prepare_match(const MatchParams& params, const LabStats& reference,
                            const LabStats& target);

}  // namespace lumarix
