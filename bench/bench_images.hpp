#pragma once
// Large textured images made in memory for the benchmarks.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "colour/deep_image.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix::bench {

// Soft, large-scale colour variation with fine grain, like a photographed surface.
inline RgbImage textured_rgb(int width, int height, int seed) {
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    cv::Mat coarse(std::max(2, height / 64), std::max(2, width / 64), CV_8UC3);
    rng.fill(coarse, cv::RNG::UNIFORM, 40, 220);
    cv::Mat img;
    cv::resize(coarse, img, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    cv::Mat grain(height, width, CV_8UC3);
    rng.fill(grain, cv::RNG::UNIFORM, 0, 24);
    cv::add(img, grain, img);
    return RgbImage::adopt(std::move(img));
}

// The same kind of texture at 16 bits a sample, with values between the 8-bit codes.
inline DeepImage textured_rgb16(int width, int height, int seed) {
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    cv::Mat coarse(std::max(2, height / 64), std::max(2, width / 64), CV_16UC3);
    rng.fill(coarse, cv::RNG::UNIFORM, 40 * 257, 220 * 257);
    cv::Mat img;
    cv::resize(coarse, img, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    {
        cv::Mat grain(height, width, CV_16UC3);
        rng.fill(grain, cv::RNG::UNIFORM, 0, 24 * 257);
        cv::add(img, grain, img);
    }
    return DeepImage::adopt(std::move(img));
}

}  // namespace lumarix::bench
