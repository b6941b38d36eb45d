/*
 * Narrows a statistics area to the pixels with non-zero alpha by building a 0/255 mask and
 * intersecting it with the given one, after the cases that need no new mask have returned.
 */
#include "matching/transparent_pixels.hpp"

#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "colour/failures.hpp"

namespace lumarix {

StatsArea without_transparent(const StatsArea& area, const cv::Mat* alpha) {
    if (!alpha || alpha->empty()) return area;
    if (alpha->channels() != 1 || (alpha->depth() != CV_8U && alpha->depth() != CV_16U)) {
        throw InputError("the alpha plane must be one channel of 8 or 16 bits");
    }
    // Counting needs the single channel checked above; partial alpha counts as shown, even 1 of
    // 65535.
    const int opaque = cv::countNonZero(*alpha);
    if (opaque == 0) {
        throw InputError(
            "every pixel of the image is transparent (alpha 0): there is nothing to "
            "take its colours from");
    }
    if (opaque == static_cast<int>(alpha->total())) return area;
    cv::Mat shown;
    cv::compare(*alpha, 0, shown, cv::CMP_NE);  // 255 where shown, 0 where transparent
    if (area.mask) {
        if (area.mask->size() != alpha->size() || area.mask->type() != CV_8UC1) {
            throw InputError("the statistics mask is " + std::to_string(area.mask->cols) + "x" +
                             std::to_string(area.mask->rows) + ", the image " +
                             std::to_string(alpha->cols) + "x" + std::to_string(alpha->rows));
        }
        cv::Mat given;
        // Given values are cut at 128, so 127 becomes 0 and 128 becomes 255, and the bitwise AND
        // is then a plain intersection.
        cv::compare(*area.mask, 128, given, cv::CMP_GE);
        cv::bitwise_and(shown, given, shown);
    }
    // Only the copy's mask pointer is replaced; the caller's mask stays unchanged.
    StatsArea out = area;
    out.mask = std::make_shared<const cv::Mat>(std::move(shown));
    return out;
}

}  // namespace lumarix
