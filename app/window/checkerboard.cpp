/*
 * Blends an RGB image pixel by pixel with a grey checkerboard, weighted by an alpha plane first
 * brought to 0..1 and to the image's size.
 */
#include "app/window/checkerboard.hpp"

#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace lumarix {

namespace {

constexpr int kLight = 204;
constexpr int kDark = 153;

}  // namespace

RgbImage over_checkerboard(const RgbImage& image, const cv::Mat& alpha) {
    if (alpha.empty() || image.empty()) return image;
    cv::Mat plane;
    alpha.convertTo(plane, CV_32F, alpha.depth() == CV_16U ? 1.0 / 65535.0 : 1.0 / 255.0);
    if (plane.size() != image.mat().size()) {
        cv::resize(plane, plane, image.mat().size(), 0, 0, cv::INTER_AREA);
    }
    cv::Mat out(image.mat().size(), CV_8UC3);
    for (int y = 0; y < out.rows; ++y) {
        const auto* from = image.mat().ptr<cv::Vec3b>(y);
        const float* a = plane.ptr<float>(y);
        auto* to = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < out.cols; ++x) {
            // Squares alternate by the parity of column plus row: at y = 0, x = 0..7 is light and
            // 8..15 dark.
            const bool light = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 == 0;
            const float board = light ? kLight : kDark;
            for (int c = 0; c < 3; ++c) {
                // A source value of 100 at alpha 128/255 over light grey gives about 151.8, stored
                // as 152.
                const float v = a[x] * static_cast<float>(from[x][c]) + (1.0f - a[x]) * board;
                to[x][c] = cv::saturate_cast<std::uint8_t>(v);
            }
        }
    }
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
