#pragma once
// Reading back what widgets show: rendered colours, geometry and the margin
// boxes around them, plus a controller on a window that answers no dialog.

#include <functional>
#include <memory>

#include <QColor>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "app/app.hpp"
#include "app/toolkit/margin_box.hpp"

namespace lumarix::testing {

// The colour of one pixel of the widget as it paints itself now.
QColor rendered_pixel(QWidget& widget, QPoint at);
// The widget's rectangle in the coordinates of `ancestor`.
QRect rect_in(const QWidget& widget, const QWidget& ancestor);
// The margin box directly around `widget`, or nullptr.
const MarginBox* margin_box_of(const QWidget& widget);
// Runs the event loop until `done` holds, giving up after `rounds` passes.
bool process_events_until(const std::function<bool()>& done, int rounds = 1000);

// A main window with its App, shown (offscreen) and laid out. Any dialog or
// clipboard use fails the test: nothing built here may ask for one.
struct ShownApp {
    ShownApp();
    ~ShownApp();
    void settle();

    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<App> app;
};

}  // namespace lumarix::testing
