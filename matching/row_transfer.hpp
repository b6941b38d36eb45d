#pragma once
// The per-row part of the matching sequence before the blurs: the statistical
// transfer of each channel and, when its strength passes the gate, the grain.

#include "matching/lab_stats.hpp"
#include "matching/pixel_ops.hpp"

namespace lumarix {

// The transfer, and the grain, over n values in place.
void transfer_values(ChannelTransfer move, float* v, int n);
void darken_values(float* L, int n, double strength);

class RowTransfer {
  public:
    RowTransfer(const LabStats& reference, const LabStats& target, double grain_strength)
        : move_{channel_transfer(reference, target, 0), channel_transfer(reference, target, 1),
                channel_transfer(reference, target, 2)},
          grain_(grain_strength > kEnhancementGate),
          grain_strength_(grain_strength) {}

    // In place over w values of each channel.
    void apply(float* L, float* a, float* b, int w) const {
        apply_lightness(L, w);
        apply_ab(a, b, w);
    }
    void apply_ab(float* a, float* b, int w) const {
        transfer_values(move_[1], a, w);
        transfer_values(move_[2], b, w);
    }
    void apply_lightness(float* L, int w) const {
        transfer_values(move_[0], L, w);
        if (grain_) darken_values(L, w, grain_strength_);
    }

  private:
    ChannelTransfer move_[3];
    bool grain_;
    double grain_strength_;
};

}  // namespace lumarix
