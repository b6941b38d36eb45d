#pragma once
// The last part of the matching sequence for a group of output rows whose
// lightness has already been blurred along the rows: the column passes of both
// blurs, the structure step, and the end of the row (back to RGB).

#include <cstdint>
#include <vector>

#include "matching/internal/prepared_match.hpp"

namespace lumarix {

class StructureRowFinisher {
  public:
    // Output rows per group: their tap rows stay cached across the group.
    static constexpr int kGroupRows = 8;

    // For rows of up to `max_width` values; `match` must outlive the finisher.
    StructureRowFinisher(int max_width, const PreparedMatch& match);

    // Finishes `count` (at most kGroupRows) output rows of `width` values. Output
    // row g reads the row-blurred tap rows coarse_taps[g .. g + 80] and
    // fine_taps[g .. g + 4] (centred on the row itself), its matched L[g], a[g],
    // b[g], and writes out[g]: 8-bit or 16-bit samples as `depth` is CV_8U or CV_16U.
    void finish(int count, int width, const float* const* coarse_taps,
                const float* const* fine_taps, const float* const* L, const float* const* a,
                const float* const* b, int depth, std::uint8_t* const* out);

  private:
    int max_width_;
    const PreparedMatch& match_;
    std::vector<float> buffer_;
    float* coarse_[kGroupRows];
    float* fine_[kGroupRows];
    float* L_out_;
};

}  // namespace lumarix
