#pragma once
// A read-only view of the rows of an R,G,B or R,G,B,A image of 8 or 16 bits a sample, for the
// encoders.

#include <cstddef>
#include <cstdint>

#include <opencv2/core/mat.hpp>

namespace lumarix {

struct PixelRows {
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;  // bytes from one row to the next
    int width = 0;
    int height = 0;
    int bits = 8;      // a sample: 8, or 16 in the machine's own byte order
    int channels = 3;  // 3 for R,G,B; 4 for R,G,B and an unassociated alpha

    const std::uint8_t* row(int y) const { return data + static_cast<std::size_t>(y) * stride; }
    std::size_t row_bytes() const { return static_cast<std::size_t>(width) * pixel_bytes(); }
    std::size_t pixel_bytes() const { return static_cast<std::size_t>(channels * (bits / 8)); }
};

// The rows of a CV_8UC3, CV_16UC3, CV_8UC4 or CV_16UC4 matrix (R,G,B or R,G,B,A), which must
// outlive the view. Throws std::invalid_argument for any other type.
PixelRows rows_of(const cv::Mat& rgb);

}  // namespace lumarix
