/*
 * Keeps an image and its halvings, and picks the smallest one still wide enough for a wanted
 * scale. Halvings are made on demand and kept until the next reset. Making one can move the stored
 * images, so a returned reference must not be held across a later call.
 */
#include "app/window/reduction_pyramid.hpp"

#include <algorithm>

#include "matching/area_resize.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

void ReductionPyramid::reset(RgbImage base) {
    levels_.clear();
    if (!base.empty()) levels_.push_back(std::move(base));
}

const RgbImage& ReductionPyramid::base() const {
    static const RgbImage none;
    return levels_.empty() ? none : levels_.front();
}

const RgbImage& ReductionPyramid::level_for(double share) {
    if (levels_.empty()) return base();
    const double wanted = share * levels_.front().cols();
    std::size_t k = 0;
    // With a base 4000 wide and a share of 0.3, 1200 columns are wanted: the level of 2000 is made
    // and returned, while 1000 would be too few and is not made.
    while (true) {
        if (k + 1 == levels_.size()) {
            const RgbImage& last = levels_.back();
            if (last.cols() < 2 || last.rows() < 2 || (last.cols() + 1) / 2 < wanted) break;
            const cv::Size half((last.cols() + 1) / 2, (last.rows() + 1) / 2);
            levels_.push_back(
                RgbImage::adopt(area_resize(last.mat(), half, logical_processor_count())));
        }
        if (levels_[k + 1].cols() < wanted) break;
        ++k;
    }
    return levels_[k];
}

}  // namespace lumarix
