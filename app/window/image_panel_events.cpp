// ImagePanel: the wheel, the mouse and Space held over it.
#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "app/window/image_panel.hpp"

namespace lumarix {

namespace {
constexpr int kWheelStep = 120;        // eighths of a degree in one notch
constexpr int kDividerReach = 6;       // how near the divider a press takes it
// In a panel 500 wide the divider stays between x = 10 and x = 490, where it can still be grabbed.
constexpr double kDividerEdge = 0.02;  // the divider keeps this share of either side
}  // namespace

// Sees the keys of the whole application; returning true keeps them from the widget they were
// meant for. A release is taken only if this panel took the press, wherever the pointer is by
// then, so the flag cannot stick when the pointer leaves. Auto-repeat releases are not the end of
// the hold. A pan under way keeps its cursor until the mouse button is released.
bool ImagePanel::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space) return false;
    if (type == QEvent::KeyRelease) {
        if (key->isAutoRepeat() || !space_held_) return false;
        space_held_ = false;
        if (!panning_) unsetCursor();
        return true;
    }
    // Only over a picture, so Space keeps pressing a focused button elsewhere.
    if (picture_.empty() || (watched != this && !underMouse())) return false;
    if (!key->isAutoRepeat()) {
        space_held_ = true;
        setCursor(Qt::OpenHandCursor);
    }
    return true;
}

bool ImagePanel::near_divider(QPointF at) const {
    return split_shown() && std::abs(at.x() - divider_ * width()) <= kDividerReach;
}

bool ImagePanel::press_navigates(const QMouseEvent& press) const {
    if (picture_.empty()) return false;
    if (press.button() == Qt::MiddleButton) return true;
    if (press.button() != Qt::LeftButton) return false;
    return space_held_ || near_divider(press.position());
}

void ImagePanel::wheelEvent(QWheelEvent* event) {
    if (view_.empty()) {
        event->ignore();
        return;
    }
    // Fine wheels and touchpads send fractions of a notch, which add up here. Three turns of 50
    // make 150: one zoom step, with 30 kept for the next event.
    wheel_rest_ += event->angleDelta().y();
    const QPointF at = event->position();
    bool changed = false;
    while (wheel_rest_ >= kWheelStep) {
        view_.zoom_in(at);
        wheel_rest_ -= kWheelStep;
        changed = true;
    }
    while (wheel_rest_ <= -kWheelStep) {
        view_.zoom_out(at);
        wheel_rest_ += kWheelStep;
        changed = true;
    }
    // Several notches in one event are announced once, so a linked panel follows once.
    if (changed) changed_by_user();
    event->accept();
}

void ImagePanel::mousePressEvent(QMouseEvent* event) {
    if (!press_navigates(*event)) {
        QLabel::mousePressEvent(event);
        return;
    }
    last_ = event->position();
    // press_navigates has already let the press through, so a left button without Space can only
    // be on the divider. With Space held, panning wins even there.
    if (event->button() == Qt::LeftButton && !space_held_) {
        dividing_ = true;
    } else {
        panning_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ImagePanel::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (panning_) {
        view_.pan_by(at - last_);
        // Each move pans by the distance since the last one, so the reference point has to advance
        // with it.
        last_ = at;
        changed_by_user();
    } else if (dividing_) {
        // Beyond the edge the share is clamped: x = 900 in a panel 800 wide gives 1.125, held at
        // 0.98. The picture's view is untouched, so no view_changed follows.
        divider_ = std::clamp(at.x() / std::max(1, width()), kDividerEdge, 1.0 - kDividerEdge);
        update();
    } else if (!space_held_) {
        if (near_divider(at)) {
            setCursor(Qt::SplitHCursor);
        } else {
            unsetCursor();
        }
    }
    QLabel::mouseMoveEvent(event);
}

void ImagePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_ || dividing_) {
        panning_ = dividing_ = false;
        if (space_held_) {
            setCursor(Qt::OpenHandCursor);
        } else {
            unsetCursor();
        }
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void ImagePanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || view_.empty() || space_held_ ||
        near_divider(event->position())) {
        // Qt's default handling passes a double click on as a press, so a quick second press on
        // the divider or with Space held still starts its drag or pan.
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    if (view_.fitted()) {
        view_.zoom_about(1.0, event->position());
    } else {
        view_.fit();
    }
    changed_by_user();
}

}  // namespace lumarix
