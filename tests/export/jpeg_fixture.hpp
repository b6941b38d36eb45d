#pragma once
// JPEG files of every form our reader takes, written with libjpeg directly.

#include <cstdint>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace lumarix::test {

struct JpegForm {
    int h = 2, v = 2;  // sampling of the first channel: 2 x 2 is 4:2:0, 2 x 1 is 4:2:2
    bool progressive = false;
    bool arithmetic = false;
    int restart_rows = 0;  // a restart marker every so many rows of blocks; 0 for none
    bool ycck = false;     // four channels stored as YCCK rather than CMYK
    int quality = 90;
};

// `samples` of one (grey), three (R,G,B) or four (C,M,Y,K) 8-bit channels.
std::vector<std::uint8_t> encode_jpeg(const cv::Mat& samples, const JpegForm& form = {});

}  // namespace lumarix::test
