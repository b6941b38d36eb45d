/*
 * Reads back what widgets show and where they sit, and sets up a whole App on a fresh QMainWindow
 * for a test. The lookup helpers report absence by their result (null, nullopt) or as a test
 * failure. ShownApp's constructor goes in a fixed order: it empties the stored settings, builds
 * the App, finds the widgets by object name, then shows and settles the window. The lookup has to
 * follow the App, as a fresh QMainWindow holds none of those widgets.
 */
#include "tests/app/widget_probe.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QSettings>

namespace lumarix::testing {

namespace {

// Stands in when a test scripts no dialogs. ADD_FAILURE does not return, so each call also gives
// an answer that lets the caller carry on: an empty path, or cancel.
class NoDialogs : public DialogService {
  public:
    QString open_file(const DialogFilter&, const QString&) override {
        ADD_FAILURE() << "an open dialog was asked for";
        return {};
    }
    QString save_file(const QString&, const std::vector<DialogFilter>&, const QString&) override {
        ADD_FAILURE() << "a save dialog was asked for";
        return {};
    }
    void show_error(const QString& title, const QString& message) override {
        ADD_FAILURE() << "an error box was asked for: " << title.toStdString() << ": "
                      << message.toStdString();
    }
    UnsavedAnswer ask_unsaved(const UnsavedQuestion& question) override {
        ADD_FAILURE() << "the unsaved result question was asked: "
                      << question.message.toStdString();
        return UnsavedAnswer::cancel;
    }
};

class NoClipboard : public Clipboard {
  public:
    void put_text(const QString&) override { ADD_FAILURE() << "the clipboard was used"; }
};

}  // namespace

QColor rendered_pixel(QWidget& widget, QPoint at) {
    widget.ensurePolished();
    const QImage image = widget.grab().toImage();
    // `at` counts image pixels, which match widget coordinates only at a device pixel ratio of 1;
    // at 2, pixel (10, 10) shows widget point (5, 5).
    return image.pixelColor(at);
}

QRect rect_in(const QWidget& widget, const QWidget& ancestor) {
    // mapTo needs `ancestor` to be a parent of `widget`, directly or further up.
    return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

const MarginBox* margin_box_of(const QWidget& widget) {
    // The cast gives nullptr both for a widget without a parent and for a parent of another type.
    return dynamic_cast<const MarginBox*>(widget.parentWidget());
}

QMargins margins_of(const MarginBox& box) {
    return box.layout()->contentsMargins();
}

Qt::Alignment alignment_of(const MarginBox& box) {
    return box.layout()->itemAt(0)->alignment();
}

std::optional<GridCell> cell_of(const QGridLayout& grid, const QWidget& widget) {
    const QWidget* box = margin_box_of(widget);
    // The widget itself is tried first, then its box; `box` may be null, which counts as not
    // found.
    for (const QWidget* placed : {&widget, box}) {
        const int index = placed ? grid.indexOf(placed) : -1;
        if (index < 0) continue;
        GridCell cell;
        grid.getItemPosition(index, &cell.row, &cell.column, &cell.row_span, &cell.column_span);
        return cell;
    }
    return std::nullopt;
}

QStringList choices_of(const QComboBox& box) {
    QStringList list;
    for (int i = 0; i < box.count(); ++i) list << box.itemText(i);
    return list;
}

void pick(ChoiceBox& box, const QString& text) {
    const int index = box.findText(text);
    // The assertion leaves only pick(); the calling test runs on with the old selection.
    ASSERT_GE(index, 0) << text.toStdString();
    box.setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not from setCurrentIndex, so it is raised by
    // hand, even when the entry was already current.
    emit box.activated(index);
}

bool process_events_until(const std::function<bool()>& done, int rounds) {
    // `done` is asked before each pass, so a condition that already holds runs no events.
    // processEvents does not wait for new ones: `rounds` bounds passes, not time.
    for (int i = 0; i < rounds && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return done();
}

MainWindowWidgets widgets_of(const QMainWindow& window) {
    // The field's type is deduced, so a child must match in both type and name. A miss leaves the
    // field null and the search goes on, so one run reports all missing names.
    const auto find = [&window]<typename Widget>(Widget*& field, const char* name) {
        field = window.findChild<Widget*>(QString::fromLatin1(name));
        if (!field) ADD_FAILURE() << "the main window has no " << name;
    };
    MainWindowWidgets w;
    find(w.lang_btn, "lang_btn");
    find(w.src_panel, "src_panel");
    find(w.tgt_panel, "tgt_panel");
    find(w.src_caption, "src_caption");
    find(w.tgt_caption, "tgt_caption");
    find(w.btn_load_src, "btn_load_src");
    find(w.btn_load_tgt, "btn_load_tgt");
    find(w.cs_combo, "cs_combo");
    find(w.grain_slider, "grain_slider");
    find(w.grain_lbl, "grain_lbl");
    find(w.structure_slider, "structure_slider");
    find(w.structure_lbl, "structure_lbl");
    find(w.format_combo, "format_combo");
    find(w.bit_combo, "bit_combo");
    find(w.quality_frame, "quality_frame");
    find(w.quality_scale, "quality_scale");
    find(w.quality_lbl, "quality_lbl");
    find(w.tileable_check, "tileable_check");
    find(w.strength_slider, "strength_slider");
    find(w.strength_lbl, "strength_lbl");
    find(w.channels_combo, "channels_combo");
    find(w.method_combo, "method_combo");
    find(w.gamut_combo, "gamut_combo");
    find(w.proc_btn, "proc_btn");
    find(w.save_btn, "save_btn");
    find(w.src_profile, "src_profile");
    find(w.tgt_profile, "tgt_profile");
    find(w.load_look_btn, "load_look_btn");
    find(w.save_look_btn, "save_look_btn");
    find(w.clear_btn, "clear_btn");
    find(w.reset_btn, "reset_btn");
    find(w.status_lbl, "status_lbl");
    return w;
}

ShownApp::ShownApp(std::shared_ptr<DialogScript> dialogs, RunWork full_run)
    : window(std::make_unique<QMainWindow>()) {
    forget_remembered_places();
    std::unique_ptr<DialogService> service;
    if (dialogs) {
        service = std::make_unique<ScriptedDialogs>(std::move(dialogs));
    } else {
        service = std::make_unique<NoDialogs>();
    }
    app = std::make_unique<App>(
        *window, model, PlatformServices{std::move(service), std::make_unique<NoClipboard>()},
        std::move(full_run));
    widgets = widgets_of(*window);
    window->show();
    settle();
}

void forget_remembered_places() {
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lumarix"),
              QStringLiteral("lumarix"))
        .clear();
}

ShownApp::~ShownApp() {
    // The App was built on a reference to the window, so it goes first; the model, a member, is
    // destroyed after this body.
    app.reset();
    window.reset();
}

void ShownApp::settle() {
    // Handling events can invalidate a layout again, so activation and event handling alternate a
    // few times.
    for (int i = 0; i < 3; ++i) {
        if (QLayout* layout = window->centralWidget()->layout()) layout->activate();
        QCoreApplication::processEvents();
    }
}

}  // namespace lumarix::testing
