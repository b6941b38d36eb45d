/*
 * Widens 8-bit images to 16 bits and narrows them back, row by row through row pointers, so rows
 * need not be contiguous in memory.
 */
#include "export/bit_depth.hpp"

#include <cstdint>
#include <stdexcept>

namespace lumarix {

cv::Mat to_16bit(const RgbImage& image) {
    cv::Mat out(image.rows(), image.cols(), CV_16UC3);
    const int values = image.cols() * 3;
    for (int y = 0; y < image.rows(); ++y) {
        const std::uint8_t* src = image.row(y);
        auto* dst = out.ptr<std::uint16_t>(y);
        // 257 v is 256 v + v, so the high byte is v itself: 200 becomes 51400, and 51400 / 256
        // drops back to 200.
        for (int i = 0; i < values; ++i) dst[i] = static_cast<std::uint16_t>(src[i] * 257);
    }
    return out;
}

RgbImage from_16bit(const cv::Mat& rgb16) {
    if (rgb16.type() != CV_16UC3) throw std::invalid_argument("a 16-bit RGB image is needed");
    cv::Mat out(rgb16.rows, rgb16.cols, CV_8UC3);
    const int values = rgb16.cols * 3;
    for (int y = 0; y < rgb16.rows; ++y) {
        const auto* src = rgb16.ptr<std::uint16_t>(y);
        auto* dst = out.ptr<std::uint8_t>(y);
        for (int i = 0; i < values; ++i) dst[i] = static_cast<std::uint8_t>(src[i] / 256);
    }
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
