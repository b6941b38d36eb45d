/*
 * Keeps the full-size image behind each of two panels and fits it again whenever the image or the
 * panel's size changes. The image is stored before the panel is touched, so a later resize finds
 * the right source. The target side has a second image that takes precedence while comparing_ is
 * set; ending the comparison needs no reload, because the image it covered stayed stored.
 */
#include "app/window/image_panels.hpp"

#include "app/toolkit/plain_style.hpp"
#include "app/window/display_fit.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

ImagePanels::ImagePanels(ImagePanel& reference, ImagePanel& target)
    : reference_(reference), target_(target) {
    // The lambdas capture this and name no receiver object whose end would break the connection,
    // so the destructor must do it; a panel that lives longer would otherwise call into a
    // destroyed object.
    reference_resized_ =
        QObject::connect(&reference_, &ImagePanel::resized, [this] { refit_reference(); });
    target_resized_ = QObject::connect(&target_, &ImagePanel::resized, [this] { refit_target(); });
}

ImagePanels::~ImagePanels() {
    QObject::disconnect(reference_resized_);
    QObject::disconnect(target_resized_);
}

void ImagePanels::show_reference(const RgbImage& image) {
    reference_shown_ = image;
    refit_reference();
}

void ImagePanels::show_target(const RgbImage& image) {
    target_shown_ = image;
    // A new picture ends a comparison in progress, and the end_compare that follows then returns
    // at once.
    comparing_ = false;
    compared_ = RgbImage();
    refit_target();
}

void ImagePanels::blank_reference() {
    reference_shown_ = RgbImage();
    blank(reference_);
}

void ImagePanels::blank_target() {
    target_shown_ = compared_ = RgbImage();
    comparing_ = false;
    blank(target_);
}

void ImagePanels::blank(ImagePanel& panel) {
    panel.clear();
    paint_plain(panel, panel.objectName(), palette::image_area);
}

void ImagePanels::refit_reference() {
    if (!reference_shown_.empty()) {
        show_fitted(reference_, reference_shown_, reference_.fitting_box());
    }
}

void ImagePanels::refit_target() {
    const RgbImage& shown = comparing_ ? compared_ : target_shown_;
    if (!shown.empty()) show_fitted(target_, shown, target_.fitting_box());
}

void ImagePanels::begin_compare(const RgbImage& loaded) {
    // Equal data pointers mean the panel already shows the loaded pixels themselves. The same
    // picture in another buffer counts as a result.
    const bool shows_a_result =
        !target_shown_.empty() && target_shown_.mat().data != loaded.mat().data;
    if (!shows_a_result || loaded.empty()) return;
    comparing_ = true;
    compared_ = loaded;
    refit_target();
}

void ImagePanels::end_compare() {
    if (!comparing_) return;
    comparing_ = false;
    compared_ = RgbImage();
    refit_target();
}

}  // namespace lumarix
