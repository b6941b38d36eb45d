#pragma once
// RgbImage: an immutable 8-bit R,G,B image stored row by row from the top.

#include <cstdint>

#include <opencv2/core/mat.hpp>

namespace lumarix {

class RgbImage {
  public:
    RgbImage() = default;

    // Takes over `pixels` (CV_8UC3, R,G,B order); the caller's header is left empty.
    // Throws std::invalid_argument for any other element type.
    static RgbImage adopt(cv::Mat&& pixels);

    bool empty() const { return pixels_.empty(); }
    int rows() const { return pixels_.rows; }
    int cols() const { return pixels_.cols; }
    long long pixel_count() const { return static_cast<long long>(pixels_.rows) * pixels_.cols; }

    const std::uint8_t* row(int y) const { return pixels_.ptr<std::uint8_t>(y); }
    // Read-only view for OpenCV inputs. The pixels never change: do not write through it.
    const cv::Mat& mat() const { return pixels_; }
    // Rows [begin, end), sharing the pixels.
    RgbImage row_range(int begin, int end) const;

    friend bool operator==(const RgbImage& a, const RgbImage& b);

  private:
    explicit RgbImage(cv::Mat pixels) : pixels_(std::move(pixels)) {}
    cv::Mat pixels_;
};

}  // namespace lumarix
