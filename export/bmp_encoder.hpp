#pragma once
// Our BMP writer: 24-bit B,G,R rows from the bottom up, each padded to four bytes, under the
// 14-byte file header and the 40-byte information header, uncompressed: the files that
// OpenCV's imencode writes, byte for byte.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace lumarix {

// Encodes 8-bit R,G,B (`rgb`, CV_8UC3); the caller has checked that its size fits the format.
std::vector<std::uint8_t> encode_bmp(const cv::Mat& rgb);

}  // namespace lumarix
