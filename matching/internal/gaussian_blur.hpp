#pragma once
// The separable Gaussian blurs of the structure enhancement, one row pass and
// one column pass, with mirrored borders (reflect-101, repeated where an image
// is smaller than the kernel's reach) or wrapped ones (see edge_mode.hpp).
// The row pass reads a row held with
// `reach` extra values at each end, so that a strip can blur a span of columns
// whose neighbours it holds; the column pass takes row pointers, so a strip can
// blur its rows with the real neighbouring rows held in a ring.
//
// The weights are OpenCV's single-precision Gaussian kernel. Each output value
// is summed in one fixed order, centre first and then the pairs of mirrored
// taps from the outside in, whatever the image size, strip or span.

#include <vector>

#include <opencv2/core/mat.hpp>

#include "matching/edge_mode.hpp"

namespace lumarix {

struct GaussianSpec {
    int ksize;
    double sigma;
    int reach() const { return ksize / 2; }
};

// Kernel size: the whole part of 20 x 4, bitwise-or 1 = 81; it reaches 40 rows.
inline constexpr GaussianSpec kCoarseBlur{static_cast<int>(20.0 * 4) | 1, 20.0};
inline constexpr GaussianSpec kFineBlur{5, 1.5};

class GaussianKernel {
  public:
    explicit GaussianKernel(const GaussianSpec& spec);
    static const GaussianKernel& coarse();
    static const GaussianKernel& fine();

    int reach() const { return reach_; }
    const float* weights() const { return weights_.data(); }  // 2 x reach + 1

  private:
    int reach_;
    std::vector<float> weights_;
};

// Mirror index i into [0, n) about the end samples, without repeating them.
int reflect_101(int i, int n);

// `padded` holds columns [x0 - reach, x1 + reach) of a row of w columns, those
// inside the row already filled. Fills the ones outside with the mirrored
// columns' values, which lie among those held.
void mirror_row_ends(float* padded, int x0, int x1, int w, int reach);

// Blurs n values along a row from `padded`, which holds reach values before
// them and reach after.
void blur_padded_row(const float* padded, int n, const GaussianKernel& k, float* out);

// Blurs one whole row of w values along the row.
void blur_row(const float* in, int w, const GaussianKernel& k, float* out,
              EdgeMode edges = EdgeMode::mirrored);

// Blurs `count` consecutive rows along the columns: output row g reads the input
// rows rows[g] .. rows[g + 2 x reach], centred on rows[g + reach].
void blur_column_rows(const float* const* rows, int count, int w, const GaussianKernel& k,
                      float* const* out);

// Rows, then columns, of a whole CV_32FC1 plane.
cv::Mat gaussian_blur(const cv::Mat& src, const GaussianKernel& k,
                      EdgeMode edges = EdgeMode::mirrored);

}  // namespace lumarix
