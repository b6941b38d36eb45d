// Writes a large textured test image: make-bench-image WIDTH HEIGHT OUT.png [BITS]
// (BITS 16: a 16-bit PNG of the same kind of texture, values between the 8-bit codes).
#include <cstdlib>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "bench_images.hpp"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: make-bench-image WIDTH HEIGHT OUT.png [BITS]\n";
        return 2;
    }
    if (argc == 5 && std::atoi(argv[4]) == 16) {
        const lumarix::DeepImage img =
            lumarix::bench::textured_rgb16(std::atoi(argv[1]), std::atoi(argv[2]), 7);
        return cv::imwrite(argv[3], img.mat(), {cv::IMWRITE_PNG_COMPRESSION, 1}) ? 0 : 1;
    }
    const lumarix::RgbImage img =
        lumarix::bench::textured_rgb(std::atoi(argv[1]), std::atoi(argv[2]), 7);
    // The channel order does not matter for a test texture.
    return cv::imwrite(argv[3], img.mat(), {cv::IMWRITE_PNG_COMPRESSION, 1}) ? 0 : 1;
}
