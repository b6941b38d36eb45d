/*
 * Wraps 8-bit RGB pixels that are checked on adoption, shared by row ranges and compared by
 * content.
 */
#include "colour/rgb_image.hpp"

#include <cstring>
#include <stdexcept>

namespace lumarix {

RgbImage RgbImage::adopt(cv::Mat&& pixels) {
    // An empty Mat of any type passes and gives an empty image.
    if (!pixels.empty() && pixels.type() != CV_8UC3) {
        throw std::invalid_argument("an RGB image needs three 8-bit channels");
    }
    cv::Mat taken = std::move(pixels);
    pixels.release();
    return RgbImage(std::move(taken));
}

RgbImage RgbImage::row_range(int begin, int end) const {
    if (begin < 0 || end > rows() || begin > end) {
        throw std::out_of_range("row range outside the image");
    }
    return RgbImage(pixels_.rowRange(begin, end));
}

bool operator==(const RgbImage& a, const RgbImage& b) {
    if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
    const std::size_t bytes = static_cast<std::size_t>(a.cols()) * 3;
    // Rows are compared one by one because a cv::Mat may have a gap between them in memory.
    for (int y = 0; y < a.rows(); ++y) {
        if (std::memcmp(a.row(y), b.row(y), bytes) != 0) return false;
    }
    return true;
}

}  // namespace lumarix
