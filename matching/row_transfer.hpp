#pragma once
// The per-row part of the matching sequence before the blurs: the statistical
// transfer of each channel and, when its strength passes the gate, the grain.

#include "matching/lab_stats.hpp"
#include "matching/pixel_ops.hpp"

namespace lumarix {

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
        for (int x = 0; x < w; ++x) a[x] = move_[1](a[x]);
        for (int x = 0; x < w; ++x) b[x] = move_[2](b[x]);
    }
    void apply_lightness(float* L, int w) const {
        for (int x = 0; x < w; ++x) L[x] = move_[0](L[x]);
        if (grain_) {
            for (int x = 0; x < w; ++x) L[x] = grain_value(L[x], grain_strength_);
        }
    }

  private:
    ChannelTransfer move_[3];
    bool grain_;
    double grain_strength_;
};

}  // namespace lumarix
