#pragma once
// Digests of results, and test images made with integer arithmetic alone, so
// that a digest taken once names the same bits in every build on every machine.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <opencv2/core.hpp>

#include "colour/rgb_image.hpp"

namespace lumarix::test {

// 64-bit FNV-1a, fed byte by byte.
class Digest {
  public:
    void add(const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
    }
    void add(float v) { add(&v, sizeof v); }
    std::uint64_t value() const { return h_; }

  private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

inline std::uint64_t digest_of(const RgbImage& img) {
    Digest d;
    const int size[2] = {img.rows(), img.cols()};
    d.add(size, sizeof size);
    for (int y = 0; y < img.rows(); ++y)
        d.add(img.row(y), static_cast<std::size_t>(img.cols()) * 3);
    return d.value();
}

inline std::string hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
    return text;
}

inline std::uint32_t mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

// A surface-like texture from integers only: broad colour fields blended
// between lattice points 64 pixels apart, dark veins, fine grain, and a few
// pure black, white and saturated pixels.
inline RgbImage hashed_texture_rgb(int rows, int cols, std::uint32_t seed) {
    cv::Mat m(rows, cols, CV_8UC3);
    const auto lattice = [seed](int gy, int gx, int c) {
        return static_cast<int>(mix(seed * 7919u + static_cast<std::uint32_t>(gy) * 92821u +
                                    static_cast<std::uint32_t>(gx) * 68917u +
                                    static_cast<std::uint32_t>(c)) %
                                200u) +
               20;
    };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const int gy = y / 64, gx = x / 64, fy = y % 64, fx = x % 64;
            const std::uint32_t h = mix(
                seed ^ (static_cast<std::uint32_t>(y) * 40503u + static_cast<std::uint32_t>(x)));
            const bool vein = (x + 2 * y + lattice(gy, gx, 3) / 8) % 97 < 4;
            cv::Vec3b& px = m.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) {
                const int top = lattice(gy, gx, c) * (64 - fx) + lattice(gy, gx + 1, c) * fx;
                const int bottom =
                    lattice(gy + 1, gx, c) * (64 - fx) + lattice(gy + 1, gx + 1, c) * fx;
                int v = (top * (64 - fy) + bottom * fy) / 4096;
                v += static_cast<int>((h >> (8 * c)) % 24u) - 12;
                if (vein) v = v / 5;
                px[c] = cv::saturate_cast<uchar>(v);
            }
            switch (h % 4093u) {
                case 0:
                    px = cv::Vec3b(0, 0, 0);
                    break;
                case 1:
                    px = cv::Vec3b(255, 255, 255);
                    break;
                case 2:
                    px = cv::Vec3b(255, 0, 0);
                    break;
                case 3:
                    px = cv::Vec3b(0, 0, 255);
                    break;
                default:
                    break;
            }
        }
    }
    return RgbImage::adopt(std::move(m));
}

}  // namespace lumarix::test
