/*
 * Converts whole images between 8-bit RGB and three float Lab planes, splitting the rows among the
 * workers. The full output is allocated first, and row y of the input fills only row y of the
 * output, so disjoint row ranges need no locking.
 */
#include "matching/parallel_conversion.hpp"

#include "colour/lab_rows.hpp"
#include "matching/parallel_rows.hpp"

namespace lumarix {

LabImage rgb_to_lab_parallel(const RgbImage& img, Profile profile, int workers) {
    const int h = img.rows(), w = img.cols();
    // A new matrix holds no defined values until the loop has filled its rows.
    cv::Mat L(h, w, CV_32FC1), a(h, w, CV_32FC1), b(h, w, CV_32FC1);
    parallel_rows(h, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            rgb_row_to_lab(img.row(y), w, profile, L.ptr<float>(y), a.ptr<float>(y),
                           b.ptr<float>(y));
        }
    });
    return LabImage(std::move(L), std::move(a), std::move(b));
}

RgbImage lab_to_rgb_parallel(const LabImage& lab, Profile profile, int workers) {
    const int h = lab.rows(), w = lab.cols();
    cv::Mat out(h, w, CV_8UC3);
    parallel_rows(h, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            lab_row_to_rgb(lab.row(0, y), lab.row(1, y), lab.row(2, y), w, profile,
                           out.ptr<std::uint8_t>(y));
        }
    });
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
