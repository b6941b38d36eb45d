// Our JPEG and BMP writers give the files that OpenCV's imencode gives for the same pixels and
// settings, byte for byte, over sizes that meet every edge of a block, a row group and a row's
// padding.
#include <gtest/gtest.h>

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/bmp_encoder.hpp"
#include "export/jpeg_encoder.hpp"
#include "support/test_support.hpp"

namespace lumarix {
namespace {

std::vector<std::uint8_t> opencv_file(const cv::Mat& rgb, const char* ext,
                                      const std::vector<int>& params) {
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(cv::imencode(ext, bgr, bytes, params));
    return bytes;
}

struct Size {
    int width, height;
};
// 1 x 1; odd sizes across 8 x 8 blocks and 16 x 16 row groups; widths of every padding to four.
constexpr Size kSizes[] = {{1, 1}, {2, 3}, {7, 9}, {17, 15}, {33, 31}, {64, 48}, {301, 203}};

TEST(JpegEncoder, TheFileIsOpenCvsForEveryQuality) {
    for (const Size s : kSizes) {
        const cv::Mat noise = test::noise_image(s.width, s.height, 7).mat();
        const cv::Mat flat(s.height, s.width, CV_8UC3, cv::Scalar(200, 40, 90));
        for (const cv::Mat* image : {&noise, &flat}) {
            for (const int quality : {10, 50, 75, 95, 100}) {
                SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) +
                             (image == &flat ? " flat" : " noise") + ", quality " +
                             std::to_string(quality));
                EXPECT_EQ(
                    encode_jpeg(*image, quality),
                    opencv_file(*image, ".jpg",
                                {cv::IMWRITE_JPEG_QUALITY, quality, cv::IMWRITE_JPEG_OPTIMIZE, 1}));
            }
        }
    }
}

TEST(BmpEncoder, TheFileIsOpenCvsForEverySize) {
    for (const Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        const cv::Mat noise = test::noise_image(s.width, s.height, 11).mat();
        EXPECT_EQ(encode_bmp(noise), opencv_file(noise, ".bmp", {}));
    }
}

TEST(JpegEncoder, AnEncodingAskedToStopEndsBeforeItsRowsAndTheRowsAreCounted) {
    const cv::Mat image = test::noise_image(64, 48, 3).mat();
    std::stop_source stop;
    stop.request_stop();
    FileProgress stopped;
    stopped.stop = stop.get_token();
    EXPECT_THROW(encode_jpeg(image, 90, &stopped), WriteStopped);
    EXPECT_EQ(stopped.parts_done.load(), 0);
    FileProgress counted;
    EXPECT_EQ(encode_jpeg(image, 90, &counted), encode_jpeg(image, 90));
    EXPECT_EQ(counted.parts_total.load(), 48);
    EXPECT_EQ(counted.parts_done.load(), 48);
}

}  // namespace
}  // namespace lumarix
