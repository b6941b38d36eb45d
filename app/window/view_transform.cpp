/*
 * Keeps one of two states: fitted, where the picture's place is read straight from the fit
 * rectangle, or zoomed, where it follows from a scale and an origin. Both mappings between image
 * and panel go through the picture's rectangle, so they serve either state. Changes to a zoomed
 * view first note the image point to hold still, then set the scale, derive the origin from that
 * point and clamp it last. A panel size and fit rectangle must be set before zooming, since the
 * zoom limits and the clamping depend on them.
 */
#include "app/window/view_transform.hpp"

#include <algorithm>
#include <cmath>

namespace lumarix {

namespace {
// Zooms closer than this are one step.
constexpr double kSameZoom = 1e-6;

// The origin along one side: a picture of `length` on a panel of `room` covers it
// when it is longer, else is centred; on whole panel pixels.
double clamped_origin(double origin, double length, double room) {
    // Rounded down to a whole pixel: 101 on a panel of 200 starts at 49, not 49.5.
    if (length <= room) return std::floor((room - length) / 2.0);
    // Here room - length is negative, so the bounds are in order: 900 on a panel of 600 may start
    // anywhere from -300 to 0.
    return std::round(std::clamp(origin, room - length, 0.0));
}
}  // namespace

void ViewTransform::set_image(QSize image, QSize panel, QRect fit_rect) {
    const bool same = image == image_ && !image.isEmpty();
    image_ = image;
    if (!same) {
        fitted_ = true;
        zoom_ = 1.0;
    }
    set_panel(panel, fit_rect);
}

void ViewTransform::set_panel(QSize panel, QRect fit_rect) {
    if (!fitted_ && !panel_.isEmpty()) {
        // Taken before panel_ is replaced, as the point to keep is the one at the old panel's
        // centre.
        const QPointF centre = to_image(QPointF(panel_.width() / 2.0, panel_.height() / 2.0));
        panel_ = panel;
        fit_rect_ = fit_rect;
        origin_ = QPointF(panel.width() / 2.0 - centre.x() * zoom_,
                          panel.height() / 2.0 - centre.y() * zoom_);
        clamp();
        return;
    }
    panel_ = panel;
    fit_rect_ = fit_rect;
    clamp();
}

double ViewTransform::fit_zoom() const {
    if (image_.isEmpty() || fit_rect_.isEmpty()) return 1.0;
    return static_cast<double>(fit_rect_.width()) / image_.width();
}

double ViewTransform::zoom() const {
    return fitted_ ? fit_zoom() : zoom_;
}

double ViewTransform::smallest_zoom() const {
    return std::min(fit_zoom(), 1.0);
}

QRectF ViewTransform::picture_rect() const {
    if (fitted_) return QRectF(fit_rect_);
    return QRectF(origin_, QSizeF(image_.width() * zoom_, image_.height() * zoom_));
}

void ViewTransform::fit() {
    fitted_ = true;
}

void ViewTransform::zoom_about(double zoom, QPointF anchor) {
    if (image_.isEmpty()) return;
    // A tiny image can fit at more than kLargestZoom: 10 pixels across 600 give 60, which then
    // becomes the upper limit.
    zoom = std::clamp(zoom, smallest_zoom(), std::max(kLargestZoom, fit_zoom()));
    // Must come before the state changes below, because to_image reads the picture's present
    // place.
    const QPointF under = to_image(anchor);
    fitted_ = false;
    zoom_ = zoom;
    origin_ = QPointF(anchor.x() - under.x() * zoom, anchor.y() - under.y() * zoom);
    clamp();
}

void ViewTransform::zoom_in(QPointF anchor) {
    const double now = zoom();
    for (double step : kZoomSteps) {
        // The margin keeps a zoom that equals a step but for rounding from choosing that same step
        // again.
        if (step > now * (1.0 + kSameZoom)) {
            zoom_about(step, anchor);
            return;
        }
    }
    zoom_about(std::max(kLargestZoom, fit_zoom()), anchor);
}

void ViewTransform::zoom_out(QPointF anchor) {
    const double now = zoom();
    const double floor = smallest_zoom();
    double next = floor;
    for (double step : kZoomSteps) {
        // The steps ascend, so the last match is the nearest one below: from 1.0 this ends at 2/3.
        if (step < now * (1.0 - kSameZoom)) next = step;
    }
    if (next <= floor * (1.0 + kSameZoom)) {
        // The fit itself when it is the smallest zoom; else 100%.
        if (floor == fit_zoom()) {
            fit();
        } else {
            zoom_about(floor, anchor);
        }
        return;
    }
    zoom_about(next, anchor);
}

void ViewTransform::pan_by(QPointF delta) {
    if (fitted_) return;
    origin_ += delta;
    clamp();
}

void ViewTransform::clamp() {
    if (fitted_ || image_.isEmpty()) return;
    origin_ = QPointF(clamped_origin(origin_.x(), image_.width() * zoom_, panel_.width()),
                      clamped_origin(origin_.y(), image_.height() * zoom_, panel_.height()));
}

QPointF ViewTransform::to_image(QPointF on_panel) const {
    const QRectF shown = picture_rect();
    if (image_.isEmpty() || shown.isEmpty()) return {};
    return QPointF((on_panel.x() - shown.left()) * image_.width() / shown.width(),
                   (on_panel.y() - shown.top()) * image_.height() / shown.height());
}

QPointF ViewTransform::to_panel(QPointF in_image) const {
    const QRectF shown = picture_rect();
    if (image_.isEmpty()) return {};
    return QPointF(shown.left() + in_image.x() * shown.width() / image_.width(),
                   shown.top() + in_image.y() * shown.height() / image_.height());
}

RelativeView ViewTransform::relative() const {
    if (fitted_ || image_.isEmpty()) return {};
    const QPointF centre = to_image(QPointF(panel_.width() / 2.0, panel_.height() / 2.0));
    // The last share exceeds 1 when the picture is narrower than the panel: 400 pixels at zoom 1
    // on a panel of 800 give 2.
    return {false, centre.x() / image_.width(), centre.y() / image_.height(),
            panel_.width() / (image_.width() * zoom_)};
}

void ViewTransform::follow(const RelativeView& view) {
    if (image_.isEmpty()) return;
    if (view.fitted) {
        fit();
        return;
    }
    fitted_ = false;
    // Inverts the share from relative(): half of a 4000-pixel width across a panel of 600 gives
    // 600 / 2000 = 0.3.
    zoom_ = std::clamp(panel_.width() / (view.seen_width * image_.width()), smallest_zoom(),
                       std::max(kLargestZoom, fit_zoom()));
    origin_ = QPointF(panel_.width() / 2.0 - view.centre_x * image_.width() * zoom_,
                      panel_.height() / 2.0 - view.centre_y * image_.height() * zoom_);
    clamp();
}

}  // namespace lumarix
