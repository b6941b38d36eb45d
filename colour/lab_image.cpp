/*
 * Builds Lab images from three float planes, checking all of them before taking any and sharing a
 * and b when only lightness changes.
 */
#include "colour/lab_image.hpp"

#include <stdexcept>

namespace lumarix {

LabImage::LabImage(cv::Mat&& L, cv::Mat&& a, cv::Mat&& b) {
    cv::Mat* in[3] = {&L, &a, &b};
    for (int c = 0; c < 3; ++c) {
        if (in[c]->type() != CV_32FC1 || in[c]->size() != L.size()) {
            throw std::invalid_argument(
                "a Lab image needs three single-precision planes of one size");
        }
    }
    for (int c = 0; c < 3; ++c) {
        planes_[c] = std::move(*in[c]);
        in[c]->release();
    }
}

LabImage LabImage::with_lightness(cv::Mat&& L) const {
    // Copying a cv::Mat copies its header alone, so both images then share these pixels.
    cv::Mat a = planes_[1];
    cv::Mat b = planes_[2];
    return LabImage(std::move(L), std::move(a), std::move(b));
}

}  // namespace lumarix
