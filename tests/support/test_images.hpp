/*
 * Makes test images in memory from a size and a rule for each pixel, and copies single Lab planes
 * out for inspection. The image makers all go through make_rgb, which calls the rule row by row,
 * left to right; the seeded ones draw random numbers in that order, so changing the order would
 * change their images.
 */
#pragma once
// Small images that the tests make themselves.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

#include <opencv2/core.hpp>

#include "colour/lab_image.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix::test {

// A copy of channel c (0 = L, 1 = a, 2 = b) of `lab`, as one CV_32FC1 plane.
inline cv::Mat plane_of(const LabImage& lab, int c) {
    cv::Mat m(lab.rows(), lab.cols(), CV_32FC1);
    for (int y = 0; y < lab.rows(); ++y) {
        std::copy_n(lab.row(c, y), lab.cols(), m.ptr<float>(y));
    }
    return m;
}

inline RgbImage make_rgb(int rows, int cols, const std::function<cv::Vec3b(int y, int x)>& pixel) {
    cv::Mat m(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) m.at<cv::Vec3b>(y, x) = pixel(y, x);
    }
    return RgbImage::adopt(std::move(m));
}

inline RgbImage uniform_rgb(int rows, int cols, cv::Vec3b colour) {
    return make_rgb(rows, cols, [&](int, int) { return colour; });
}

inline RgbImage random_rgb(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(0, 255);
    return make_rgb(rows, cols, [&](int, int) {
        return cv::Vec3b(static_cast<uchar>(d(gen)), static_cast<uchar>(d(gen)),
                         static_cast<uchar>(d(gen)));
    });
}

// A warm, veined texture: smooth gradients with dark diagonal veins and noise.
inline RgbImage veined_rgb(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 6.0);
    return make_rgb(rows, cols, [&](int y, int x) {
        const double vein = std::abs(std::sin((x + 0.6 * y) * 0.05 + std::sin(y * 0.02) * 3.0));
        // Darkening falls linearly from 90 at a vein's centre to 0 at its edge: a vein value of
        // 0.04 gives 45.
        const double dark = vein < 0.08 ? 90.0 * (1.0 - vein / 0.08) : 0.0;
        const double base = 150.0 + 60.0 * std::sin(y * 0.01) + noise(gen);
        // Clamping comes before the cast, as a negative double has no defined uchar value: base 90
        // at a vein's centre gives 90 - 20 - 90 = -20.
        auto c = [](double v) { return static_cast<uchar>(std::clamp(v, 0.0, 255.0)); };
        return cv::Vec3b(c(base + 25 - dark), c(base + 5 - dark), c(base - 20 - dark));
    });
}

}  // namespace lumarix::test
