#include "app/toolkit/paint_now.hpp"

#include <QLayout>

namespace lumarix {

namespace {

QRect rect_in_window(const QWidget& widget) {
    return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()};
}

}  // namespace

void paint_now(QWidget& widget) {
    if (!widget.isVisible()) return;
    const QRect before = rect_in_window(widget);
    // Innermost first: a layout that changes the size it asks for makes the one
    // around it redo its own, which resizes (and lays out again) the inner one.
    for (QWidget* around = widget.parentWidget(); around; around = around->parentWidget()) {
        if (QLayout* layout = around->layout()) layout->activate();
        if (around->isWindow()) break;
    }
    widget.window()->repaint(before.united(rect_in_window(widget)));
}

}  // namespace lumarix
