#pragma once
// Reading back what widgets show: rendered colours, geometry and the margin
// boxes around them, plus a controller on a window that answers no dialog.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/app.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/settings_grid.hpp"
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
// The margins that a margin box keeps around its widget, and the widget's alignment in it.
QMargins margins_of(const MarginBox& box);
Qt::Alignment alignment_of(const MarginBox& box);
// The cell of `grid` that holds `widget`, itself or in its margin box; none when it is not there.
std::optional<GridCell> cell_of(const QGridLayout& grid, const QWidget& widget);
// The entries of a drop-down, in order.
QStringList choices_of(const QComboBox& box);
// Picks `text` in a drop-down as the user does: the selection event follows.
void pick(ChoiceBox& box, const QString& text);
// Runs the event loop until `done` holds, giving up after `rounds` passes.
bool process_events_until(const std::function<bool()>& done, int rounds = 1000);

// Empties what the application remembers between sessions (in the tests' own
// configuration folder): each window starts as on a first start.
void forget_remembered_places();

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
    // The box the target panel fits images into (the reference panel's is its own).
    QSize fitting_box() const { return widgets.tgt_panel->fitting_box(); }

    AppModel model;  // first: it outlives the window and its controller
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<App> app;
    MainWindowWidgets widgets;
};

}  // namespace lumarix::testing
