#pragma once
// Fitting the gamut. Where the profile cannot hold matched colours, clipping
// them channel by channel on the way back to RGB moves the result's means and
// deviations off what the transfer aimed at. Fitting measures, on the
// working-size target, what the transfer gives before clipping (the aim) and
// after (the result), and corrects each moved channel by a shift and a scale
// so that the clipped result lands nearer the aim, for a few rounds. The round
// that lands nearest is kept, none when clipping alone is nearest.

#include <array>
#include <optional>

#include "colour/lab_image.hpp"
#include "matching/internal/prepared_match.hpp"

namespace lumarix {

inline constexpr int kGamutFitRounds = 4;

// The correction for `match` (made without one), from `target` at its working
// size and the area of it that its statistics come from.
std::optional<std::array<ChannelTransfer, 3>> fit_gamut(const PreparedMatch& match,
                                                        const LabImage& target,
                                                        const StatsArea& target_area, int workers);

// Fits `match` in place (made without a correction).
void fit_gamut_of(PreparedMatch& match, const LabImage& target, const StatsArea& target_area,
                  int workers);

// How far the statistics of `got` are from `aim` in the channels `moved`: the
// largest difference of a mean or a deviation.
float statistics_distance(const LabStats& got, const LabStats& aim, std::array<bool, 3> moved);

}  // namespace lumarix
