#pragma once
// An image and its halvings, area averaged, made when first asked for: a view
// below 100% draws from the level just larger than it needs, so that no view
// ever reduces the whole image again, and no level is reduced more than twice.

#include <vector>

#include "colour/rgb_image.hpp"

namespace lumarix {

class ReductionPyramid {
  public:
    void reset(RgbImage base);
    bool empty() const { return levels_.empty(); }
    const RgbImage& base() const;
    // The smallest level at least `share` of the base's width (share <= 1), made
    // now when it was not made before.
    const RgbImage& level_for(double share);

  private:
    std::vector<RgbImage> levels_;  // levels_[k]: about 1 / 2^k of the base's size
};

}  // namespace lumarix
