/*
 * Keeps two panels' views in step and remembers what each shows, so that the target can be swapped
 * for its loaded form and put back. Showing or comparing a target sets the stored fields, and
 * refit_target then gives the panel what they say. A user's zoom or pan arrives as view_changed
 * and is passed to the other panel while the link toggle is checked. The panels are borrowed, not
 * owned.
 */
#include "app/window/image_panels.hpp"

#include "app/toolkit/plain_style.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

ImagePanels::ImagePanels(ImagePanel& reference, ImagePanel& target)
    : reference_(reference), target_(target) {
    // Added first, so it takes the outermost place on the right, with the split toggle to its
    // left.
    link_toggle_ = &target_.add_corner_toggle(QStringLiteral("link_toggle"));
    split_toggle_ = &target_.add_corner_toggle(QStringLiteral("split_toggle"));
    QObject::connect(split_toggle_, &QToolButton::toggled, &target_,
                     [this](bool on) { target_.set_split(on); });
    QObject::connect(link_toggle_, &QToolButton::toggled, &target_, [this](bool on) {
        // Switching the link on moves the target to the reference's view, not the other way round.
        if (on) follow(target_, reference_);
    });
    reference_moved_ = QObject::connect(&reference_, &ImagePanel::view_changed,
                                        [this] { follow(reference_, target_); });
    target_moved_ = QObject::connect(&target_, &ImagePanel::view_changed,
                                     [this] { follow(target_, reference_); });
}

// The panels can live longer than this object, and these two handlers use `this`, so they must not
// be called after it is gone.
ImagePanels::~ImagePanels() {
    QObject::disconnect(reference_moved_);
    QObject::disconnect(target_moved_);
}

void ImagePanels::follow(ImagePanel& from, ImagePanel& to) {
    if (link_toggle_->isChecked()) to.follow(from.view().relative());
}

void ImagePanels::show_reference(const RgbImage& image) {
    reference_shown_ = image;
    // Read before the new picture goes in, since show_picture replaces the size in the view. An
    // image of the same size keeps its zoom and place and needs no following.
    const QSize before = reference_.view().image();
    reference_.show_picture(image);
    // An image of another size starts fitted: linked, it shows the part the other shows.
    if (reference_.view().image() != before) follow(target_, reference_);
}

void ImagePanels::show_target(const RgbImage& image, const TargetShowing& how) {
    target_shown_ = image;
    target_how_ = how;
    // A new target ends a comparison; otherwise refit_target would go on showing the held-up image
    // instead of this one.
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
    target_how_ = {};
    comparing_ = false;
    blank(target_);
}

void ImagePanels::blank(ImagePanel& panel) {
    panel.clear_picture();
    paint_plain(panel, panel.objectName(), palette::image_area);
}

void ImagePanels::refit_target() {
    if (comparing_) {
        // Dropping the before picture hides the split, so the loaded target fills the whole panel.
        // It is measured in the same full size as the result, so where that size is given the zoom
        // and place stay put during the swap.
        target_.set_before(RgbImage());
        target_.show_picture(compared_, target_how_.full);
        return;
    }
    if (target_shown_.empty()) return;
    const QSize before = target_.view().image();
    target_.set_before(target_how_.loaded);
    target_.show_picture(target_shown_, target_how_.full, target_how_.preview);
    // Only a change of measured size makes the view start afresh, so replacing a preview by its
    // full result, both measured alike, does not move it.
    if (target_.view().image() != before) follow(reference_, target_);
}

// A target that shares its pixel buffer with `loaded` is the loaded image itself, not a result, so
// there is nothing to swap. The shown result stays in target_shown_ throughout, which is what
// end_compare brings back.
void ImagePanels::begin_compare(const RgbImage& loaded) {
    const bool shows_a_result =
        !target_shown_.empty() && target_shown_.mat().data != loaded.mat().data;
    if (!shows_a_result || loaded.empty()) return;
    comparing_ = true;
    compared_ = loaded;
    refit_target();
}

void ImagePanels::end_compare() {
    // A button release whose press began no comparison ends here, without fitting the picture
    // again.
    if (!comparing_) return;
    comparing_ = false;
    compared_ = RgbImage();
    refit_target();
}

void ImagePanels::zoom(ZoomCommand command) {
    ImagePanel* panel = &target_;
    if (reference_.underMouse()) {
        panel = &reference_;
    } else if (!target_.underMouse() && reference_.hasFocus()) {
        panel = &reference_;
    }
    panel->zoom(command);
}

void ImagePanels::set_texts(const PanelsTexts& texts) {
    reference_.set_texts(texts.panel);
    target_.set_texts(texts.panel);
    split_toggle_->setText(texts.split);
    split_toggle_->setToolTip(texts.split_tip);
    link_toggle_->setText(texts.link);
    link_toggle_->setToolTip(texts.link_tip);
    target_.place_toggles();  // their new widths
}

}  // namespace lumarix
