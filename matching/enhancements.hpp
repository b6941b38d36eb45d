#pragma once
// Statistical transfer and the two lightness enhancements over whole Lab images.
// None of them changes its input; an enhancement stopped by its guard returns
// the input itself, one that acts shares the input's a and b planes.

#include "colour/lab_image.hpp"
#include "matching/edge_mode.hpp"
#include "matching/lab_stats.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"

namespace lumarix {

// Moves each channel of `target` to the reference's mean and deviation.
LabImage transfer_lab_stats(const LabImage& target, const LabStats& reference_stats,
                            const LabStats& target_stats);

// The same transfer for the params' channels, each blended from the target's
// own values by the params' strength (the other settings are not used).
LabImage transfer_lab_stats(const LabImage& target, const LabStats& reference_stats,
                            const LabStats& target_stats, const MatchParams& params);

// The transfer of the params' method from both images' statistics (which must
// hold what the method needs), for the params' channels at their strength.
LabImage transfer_lab(const LabImage& target, const MatchStats& reference_stats,
                      const MatchStats& target_stats, const MatchParams& params);

// Darkens lightness below 60 by up to 25 x strength; acts when strength > 0.
LabImage enhance_grain_contrast(const LabImage& lab, double strength = 1.0);

// Unsharp mask of the lightness at two scales; acts when strength > 0.01. The
// blurs see past the edges as `edges` says.
LabImage apply_ai_structure(const LabImage& lab, double strength = 0.0,
                            EdgeMode edges = EdgeMode::mirrored);

// The matching sequence, one whole-image operation after the other: the
// reference that the row pipeline must equal bit for bit. Transfer (of the
// params' channels, at their strength), then grain
// when its strength is above 0.01, then structure when its strength is above
// 0.01, with the params' edges. The profile is not used: the images are Lab.
LabImage run_matching_sequence(const LabImage& target, const LabStats& reference_stats,
                               const LabStats& target_stats, const MatchParams& params);
// The same for any method.
LabImage run_matching_sequence(const LabImage& target, const MatchStats& reference_stats,
                               const MatchStats& target_stats, const MatchParams& params);

}  // namespace lumarix
