/*
 * Converts whole images to Lab and back a row at a time: the key overloads look up a Profile and
 * call the Profile overloads, which allocate the output and leave the colour arithmetic to the row
 * functions.
 */
#include "colour/lab_conversion.hpp"

#include "colour/lab_rows.hpp"

namespace lumarix {

LabImage rgb_to_lab(const RgbImage& img_rgb, std::string_view cs) {
    return rgb_to_lab(img_rgb, profile_from_key(cs));
}

RgbImage lab_to_rgb(const LabImage& lab, std::string_view cs) {
    return lab_to_rgb(lab, profile_from_key(cs));
}

LabImage rgb_to_lab(const RgbImage& img_rgb, Profile profile) {
    const int h = img_rgb.rows(), w = img_rgb.cols();
    cv::Mat L(h, w, CV_32FC1), a(h, w, CV_32FC1), b(h, w, CV_32FC1);
    for (int y = 0; y < h; ++y) {
        rgb_row_to_lab(img_rgb.row(y), w, profile, L.ptr<float>(y), a.ptr<float>(y),
                       b.ptr<float>(y));
    }
    return LabImage(std::move(L), std::move(a), std::move(b));
}

RgbImage lab_to_rgb(const LabImage& lab, Profile profile) {
    const int h = lab.rows(), w = lab.cols();
    cv::Mat out(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        // Planes 0, 1 and 2 are L, a and b, the order in which rgb_to_lab hands them to LabImage.
        lab_row_to_rgb(lab.row(0, y), lab.row(1, y), lab.row(2, y), w, profile,
                       out.ptr<std::uint8_t>(y));
    }
    return RgbImage::adopt(std::move(out));
}

}  // namespace lumarix
