/*
 * Swallows a window's close event when the owner's callback answers no.
 */
#include "app/toolkit/close_guard.hpp"

#include <utility>

#include <QCloseEvent>

namespace lumarix {

CloseGuard::CloseGuard(QWidget& window, std::function<bool()> may_close)
    : QObject(&window), window_(window), may_close_(std::move(may_close)) {
    window.installEventFilter(this);
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event) {
    // An empty may_close_ refuses nothing; returning true keeps the refused event from reaching
    // the window's own handler.
    if (watched == &window_ && event->type() == QEvent::Close && may_close_ && !may_close_()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lumarix
