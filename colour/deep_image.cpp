/*
 * Takes ownership of deep pixels after checking their type, and reduces a deep image to 8 bits row
 * by row, by one of two roundings according to its sample type.
 */
#include "colour/deep_image.hpp"

#include <cmath>
#include <stdexcept>

namespace lumarix {

DeepImage DeepImage::adopt(cv::Mat&& pixels) {
    // An empty matrix passes whatever its type, giving an empty image.
    if (!pixels.empty() && pixels.type() != CV_16UC3 && pixels.type() != CV_32FC3) {
        throw std::invalid_argument("a deep image must be CV_16UC3 or CV_32FC3");
    }
    cv::Mat taken = std::move(pixels);
    pixels.release();
    return DeepImage(std::move(taken));
}

RgbImage rounded_to_8bit(const DeepImage& image) {
    cv::Mat out(image.rows(), image.cols(), CV_8UC3);
    const int values = image.cols() * 3;
    for (int y = 0; y < image.rows(); ++y) {
        auto* to = out.ptr<std::uint8_t>(y);
        if (image.is_float()) {
            const float* from = image.row_float(y);
            for (int i = 0; i < values; ++i) {
                // Written so that NaN, which fails the first comparison, becomes 0.
                const float v = from[i] > 0.0f ? (from[i] < 1.0f ? from[i] : 1.0f) : 0.0f;
                to[i] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
            }
        } else {
            const std::uint16_t* from = image.row16(y);
            for (int i = 0; i < values; ++i) {
                // Adding 128, half of 257 rounded down, makes the integer division round to
                // nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
                to[i] = static_cast<std::uint8_t>((from[i] + 128) / 257);
            }
        }
    }
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
