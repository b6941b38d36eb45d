// Writes a large textured test image: make-bench-image WIDTH HEIGHT OUT.png
#include <cstdlib>
#include <iostream>

#include <opencv2/imgcodecs.hpp>

#include "bench_images.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make-bench-image WIDTH HEIGHT OUT.png\n";
        return 2;
    }
    const lumarix::RgbImage img =
        lumarix::bench::textured_rgb(std::atoi(argv[1]), std::atoi(argv[2]), 7);
    // The channel order does not matter for a test texture.
    return cv::imwrite(argv[3], img.mat(), {cv::IMWRITE_PNG_COMPRESSION, 1}) ? 0 : 1;
}
