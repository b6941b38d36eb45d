/*
 * Filters the mouse events of an image panel and turns them into calls of the caller's gesture
 * functions, any of which may be empty. A left press is remembered with its position, a move far
 * enough turns it into a drag, and the release ends whichever of the two it was. Returning true
 * keeps an event from the panel: plain presses pass through, while drag moves and the release that
 * ends a drag do not.
 */
#include "app/window/region_picker.hpp"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QMouseEvent>

namespace lumarix {

QRect rect_between(QPoint a, QPoint b) {
    // Both corners count as inside: (5, 7) and (2, 9) give a rectangle 4 wide and 3 high.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

RegionPicker::RegionPicker(ImagePanel& panel, RegionGestures gestures)
    : QObject(&panel), panel_(panel), gestures_(std::move(gestures)) {
    panel_.installEventFilter(this);
}

bool RegionPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &panel_) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
        if (gestures_.cleared) gestures_.cleared();
        return true;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        if (panel_.press_navigates(*mouse)) return false;  // a pan or the divider
        down_ = true;
        dragging_ = false;
        start_ = at;
        if (gestures_.pressed) gestures_.pressed();
        return false;
    }
    if (type == QEvent::MouseMove && down_) {
        if (!dragging_ && !panel_.picture_rect().isEmpty() &&
            (at - start_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            if (gestures_.released) gestures_.released();  // no longer a hold
        }
        if (dragging_) panel_.set_band(rect_between(start_, at));
        return dragging_;
    }
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && down_) {
        down_ = false;
        // A press that became a drag has already reported its release, so only a plain press
        // reports it here.
        if (!dragging_) {
            if (gestures_.released) gestures_.released();
            return false;
        }
        dragging_ = false;
        panel_.set_band(std::nullopt);
        if (gestures_.dragged) gestures_.dragged(rect_between(start_, at));
        return true;
    }
    return false;
}

}  // namespace lumarix
