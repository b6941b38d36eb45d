#pragma once
// The settings of one match, as one typed value: the command line and the
// application's controls make it, and the preview, the full run and the
// whole-image operations take it whole. Texts exist only where a person reads
// or types them.
//
// A new setting is one field here, one function where the pipeline commits the
// value into per-run data (prepared_match.cpp) and the per-value arithmetic it
// needs (pixel_ops.hpp), the whole-image reference operation (enhancements.cpp),
// and its bindings in the application and lumarix-match.

#include <memory>
#include <optional>

#include <opencv2/core/mat.hpp>

#include "colour/profiles.hpp"
#include "matching/edge_mode.hpp"

namespace lumarix {

inline constexpr double kDefaultGrainStrength = 0.0;
inline constexpr double kDefaultStructureStrength = 2.0;
// The strengths the application's sliders offer, from 0; lumarix-match takes the same.
inline constexpr double kMaxGrainStrength = 4.0;
inline constexpr double kMaxStructureStrength = 5.0;
// The working size of the interactive preview: pixels on the target's longer side.
inline constexpr int kInteractivePreviewSize = 900;

// Grain and structure take part in a match only when their strength is above this.
inline constexpr double kEnhancementGate = 0.01;
inline bool passes_gate(double strength) {
    return strength > kEnhancementGate;
}

// Which Lab channels the transfer moves; the others keep the target's own values.
enum class MatchChannels { all, lightness, colour };

// How the target's values are moved onto the reference's.
enum class MatchMethod {
    // Each channel shifted and scaled to the reference's mean and deviation.
    mean_deviation,
    // Each channel's distribution mapped onto the reference's.
    histogram,
    // The 3 x 3 map of Lab covariances that turns the target's Gaussian into
    // the reference's with the least change (Monge-Kantorovich).
    linear,
};

// What becomes of matched colours that the profile cannot hold.
enum class GamutHandling {
    // Clipped channel by channel on the way back to RGB.
    clip,
    // The transfer adjusted so that the result, as clipped, reaches the
    // statistics the transfer aims at as closely as it can.
    fit,
};

// A rectangle of an image, in its pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where an image's statistics come from: all its pixels, those of a
// rectangle, or those a mask holds (within the rectangle when both are given).
// The match is always applied to the whole target.
struct StatsArea {
    std::optional<PixelRect> region{};
    // A CV_8UC1 image of the image's size, shared and never changed; a pixel is
    // in where it is 128 or more.
    std::shared_ptr<const cv::Mat> mask{};

    bool everything() const { return !region && !mask; }
    friend bool operator==(const StatsArea&, const StatsArea&) = default;
};

struct MatchParams {
    // The RGB profile both images are read in and the result is written in.
    Profile profile = Profile::sRGB;
    // Darkens lightness below 60 by up to 25 x grain; acts above 0.01.
    double grain = kDefaultGrainStrength;
    // The unsharp mask of the lightness at two scales; acts above 0.01.
    double structure = kDefaultStructureStrength;
    // How the structure blurs see past the image's edges.
    EdgeMode edges = EdgeMode::mirrored;
    // How far, from 0 to 1, each moved channel goes from the target's own value
    // to its matched value, before grain and structure.
    double strength = 1.0;
    MatchChannels channels = MatchChannels::all;
    MatchMethod method = MatchMethod::mean_deviation;
    GamutHandling gamut = GamutHandling::clip;
    StatsArea reference_area{};
    StatsArea target_area{};

    friend bool operator==(const MatchParams&, const MatchParams&) = default;
};

}  // namespace lumarix
