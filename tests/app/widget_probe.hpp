#pragma once
// Reading back what widgets show: rendered colours, geometry and the margin
// boxes around them, plus a controller on a window that answers no dialog.

#include <functional>
#include <memory>
#include <ostream>

#include <QColor>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include "app/app.hpp"
#include "app/toolkit/margin_box.hpp"
#include "tests/app/scripted_dialogs.hpp"

// Test failures print texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace lumarix::testing {

// The colour of one pixel of the widget as it paints itself now.
QColor rendered_pixel(QWidget& widget, QPoint at);
// The widget's rectangle in the coordinates of `ancestor`.
QRect rect_in(const QWidget& widget, const QWidget& ancestor);
// The margin box directly around `widget`, or nullptr.
const MarginBox* margin_box_of(const QWidget& widget);
// Picks `text` in a drop-down as the user does: the selection event follows.
void pick(ChoiceBox& box, const QString& text);
// Runs the event loop until `done` holds, giving up after `rounds` passes.
bool process_events_until(const std::function<bool()>& done, int rounds = 1000);

// The widgets of `window` that the controller keeps, found by their object
// names; a missing one fails the test.
MainWindowWidgets widgets_of(const QMainWindow& window);

// A main window with its App over a model of its own, shown (offscreen) and laid
// out. Dialogs answer from `dialogs`; without one, any dialog fails the test. Any
// clipboard use fails the test. Full runs do `full_run`, the real pipeline when
// none is given.
struct ShownApp {
    explicit ShownApp(std::shared_ptr<DialogScript> dialogs = nullptr, RunWork full_run = {});
    ~ShownApp();
    void settle();
    // The box the panels fit images into, for the window's size now.
    QSize fitting_box() const { return preview_box_for(window->size()); }

    AppModel model;  // first: it outlives the window and its controller
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<App> app;
    MainWindowWidgets widgets;
};

}  // namespace lumarix::testing
