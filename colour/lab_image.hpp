#pragma once
// LabImage: an immutable H x W image of single-precision L, a, b values.
// The three channels are kept as separate planes so that an operation that
// changes L alone can share the a and b planes of its input.

#include <opencv2/core/mat.hpp>

namespace lumarix {

class LabImage {
  public:
    LabImage() = default;
    // Takes over three CV_32FC1 planes of one size; the callers' headers are left empty.
    LabImage(cv::Mat&& L, cv::Mat&& a, cv::Mat&& b);

    int rows() const { return planes_[0].rows; }
    int cols() const { return planes_[0].cols; }

    // Read-only: channel 0 = L, 1 = a, 2 = b. Do not write through them.
    const cv::Mat& L() const { return planes_[0]; }
    const float* row(int channel, int y) const { return planes_[channel].ptr<float>(y); }
    float at(int y, int x, int channel) const { return row(channel, y)[x]; }

    // A new image with `L` as its lightness and this image's a and b planes.
    LabImage with_lightness(cv::Mat&& L) const;

  private:
    cv::Mat planes_[3];
};

}  // namespace lumarix
