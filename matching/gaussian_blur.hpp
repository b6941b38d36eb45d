#pragma once
// The separable Gaussian blurs of the structure enhancement, as two explicit
// passes so that a strip can blur its rows with real neighbours: the vertical
// pass of a row range reads the rows of its parent plane around it, and mirrors
// (BORDER_REFLECT_101) only at the parent's own edges.

#include <opencv2/core/mat.hpp>

namespace lumarix {

struct GaussianSpec {
    int ksize;
    double sigma;
    int reach() const { return ksize / 2; }
};

// Kernel size: the whole part of 20 x 4, bitwise-or 1 = 81; it reaches 40 rows.
inline constexpr GaussianSpec kCoarseBlur{static_cast<int>(20.0 * 4) | 1, 20.0};
inline constexpr GaussianSpec kFineBlur{5, 1.5};

// Both take and give CV_32FC1. `dst` is (re)allocated to the size of `src`.
void blur_rows(const cv::Mat& src, cv::Mat& dst, const GaussianSpec& spec);
void blur_columns(const cv::Mat& src, cv::Mat& dst, const GaussianSpec& spec);
// Rows, then columns, of a whole plane.
cv::Mat gaussian_blur(const cv::Mat& src, const GaussianSpec& spec);

}  // namespace lumarix
