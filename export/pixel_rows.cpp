/*
 * Checks a matrix's sample type, then describes its memory as a view, copying no pixels.
 */
#include "export/pixel_rows.hpp"

#include <stdexcept>

namespace lumarix {

PixelRows rows_of(const cv::Mat& rgb) {
    const int type = rgb.type();
    if (type != CV_8UC3 && type != CV_16UC3 && type != CV_8UC4 && type != CV_16UC4) {
        throw std::invalid_argument("an R,G,B or R,G,B,A image of 8 or 16 bits a sample is needed");
    }
    // The stride is step[0], not width times pixel size, since a matrix's rows may be padded.
    return PixelRows{rgb.ptr<std::uint8_t>(0),      rgb.step[0],   rgb.cols, rgb.rows,
                     rgb.depth() == CV_8U ? 8 : 16, rgb.channels()};
}

}  // namespace lumarix
