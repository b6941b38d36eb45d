#pragma once
// A look: what matching needs of a reference, kept in a file (JSON with a
// version number), so that a set of targets can take one reference's
// character without the reference image: every statistic of the reference
// (of its area), the profile they were taken in, and the settings of the match.
//
// Reading is strict: an unknown version, a missing field, a value out of range
// or a damaged file is an InputError that names the field.

#include <string>
#include <string_view>

#include "colour/rgb_image.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"

namespace lumarix {

// Version 3 keeps, for each bin of the reference's histograms (1/1024 or 1/128
// wide), where its values lie inside it. Version 2 files (the same, bins 1/128
// wide) and version 1 files (histograms of counts alone, 1/64 wide) are still
// read; the histogram method takes a version 1 bin's values as evenly spread.
inline constexpr int kLookVersion = 3;
inline constexpr int kFirstLookVersion = 1;
// A look file larger than this is refused before it is read.
inline constexpr std::size_t kMaxLookBytes = 64u << 20;

struct Look {
    // The settings of the match. The areas are not kept: `reference` already
    // comes from the reference's, and a target's is the caller's to give.
    MatchParams params;
    MatchStats reference;  // every statistic, under params.profile
};

// The look of `reference` (its params.reference_area) under `params`.
Look make_look(const RgbImage& reference, const MatchParams& params, int workers);

std::string look_json(const Look& look);
Look parse_look(std::string_view json);

// Through the safe write: a failure leaves an existing file as it was.
void write_look_file(const std::string& path, const Look& look);
// Only a regular file of at most kMaxLookBytes is read.
Look read_look_file(const std::string& path);

}  // namespace lumarix
