#pragma once
// Our JPEG writer, on libjpeg: baseline with optimised Huffman tables, the library's default
// 4:2:0 sampling and its quality scaling of the standard tables, so that its files are those
// that OpenCV's imencode writes with the same quality and optimisation, byte for byte.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "export/file_progress.hpp"

namespace lumarix {

// Encodes 8-bit R,G,B (`rgb`, CV_8UC3) at `quality` (1 to 100). The rows are counted on
// `progress` when given; once its stop is asked no further row is encoded and WriteStopped is
// thrown. Throws EncodeError when libjpeg fails.
std::vector<std::uint8_t> encode_jpeg(const cv::Mat& rgb, int quality,
                                      FileProgress* progress = nullptr);

}  // namespace lumarix
