#include "app/window/image_panels.hpp"

#include <algorithm>

#include "app/toolkit/plain_style.hpp"
#include "app/window/display_fit.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

QSize preview_box_for(QSize window) {
    const int width = window.width() / 2 - 30;
    const int height = window.height() - 260;
    return {std::max(400, width), std::max(300, height)};
}

ImagePanels::ImagePanels(QLabel& reference, QLabel& target)
    : reference_(reference), target_(target) {}

void ImagePanels::show_reference(const RgbImage& image) {
    show_fitted(reference_, image, box_);
}

void ImagePanels::show_target(const RgbImage& image) {
    show_fitted(target_, image, box_);
    target_shown_ = image;
    comparing_ = false;
}

void ImagePanels::blank_reference() {
    blank(reference_);
}

void ImagePanels::blank_target() {
    blank(target_);
    target_shown_ = RgbImage();
    comparing_ = false;
}

void ImagePanels::blank(QLabel& panel) {
    panel.clear();
    paint_plain(panel, panel.objectName(), palette::image_area);
}

void ImagePanels::begin_compare(const RgbImage& loaded) {
    const bool shows_a_result =
        !target_shown_.empty() && target_shown_.mat().data != loaded.mat().data;
    if (!shows_a_result || loaded.empty()) return;
    comparing_ = true;
    show_fitted(target_, loaded, box_);
}

void ImagePanels::end_compare() {
    if (!comparing_) return;
    comparing_ = false;
    show_fitted(target_, target_shown_, box_);
}

}  // namespace lumarix
