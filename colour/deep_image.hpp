#pragma once
// DeepImage: an immutable R,G,B image of more than 8 bits a sample, stored row by row from the
// top: 16-bit unsigned samples (0 to 65535) or 32-bit floating-point ones (0 to 1 nominally;
// values outside are clipped where they are read as colours). ImageSamples holds an image at
// the precision its file had: an RgbImage for 8 bits a sample, a DeepImage for more.

#include <cstdint>

#include <opencv2/core/mat.hpp>

#include "colour/rgb_image.hpp"

namespace lumarix {

class DeepImage {
  public:
    DeepImage() = default;

    // Takes over `pixels` (CV_16UC3 or CV_32FC3, R,G,B order); the caller's header is left
    // empty. Throws std::invalid_argument for any other element type.
    static DeepImage adopt(cv::Mat&& pixels);

    bool empty() const { return pixels_.empty(); }
    int rows() const { return pixels_.rows; }
    int cols() const { return pixels_.cols; }
    bool is_float() const { return pixels_.depth() == CV_32F; }

    // Row y as 16-bit samples (not is_float()) or as floating-point ones (is_float()).
    const std::uint16_t* row16(int y) const { return pixels_.ptr<std::uint16_t>(y); }
    const float* row_float(int y) const { return pixels_.ptr<float>(y); }
    // Read-only view. The pixels never change: do not write through it.
    const cv::Mat& mat() const { return pixels_; }

  private:
    explicit DeepImage(cv::Mat pixels) : pixels_(std::move(pixels)) {}
    cv::Mat pixels_;
};

// Each sample rounded to the nearest 8-bit value (16-bit v to round(v / 257), a float s to
// round(255 s) after clipping to [0, 1]).
RgbImage rounded_to_8bit(const DeepImage& image);

struct ImageSamples {
    RgbImage rgb;    // an image of 8 bits a sample; empty when `deep` holds the image
    DeepImage deep;  // an image of more than 8 bits a sample

    bool is_deep() const { return !deep.empty(); }
    bool empty() const { return rgb.empty() && deep.empty(); }
    int rows() const { return is_deep() ? deep.rows() : rgb.rows(); }
    int cols() const { return is_deep() ? deep.cols() : rgb.cols(); }
};

}  // namespace lumarix
