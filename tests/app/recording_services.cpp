/*
 * Builds a real window and `App` on services that record instead of showing anything. Error boxes
 * and clipboard texts are stored for the test to read, while file dialogs and the unsaved question
 * mark the test as failed.
 */
#include "tests/app/recording_services.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLayout>

#include "tests/app/widget_probe.hpp"

namespace lumarix::testing {

void RecordingClipboard::put_text(const QString& text) {
    if (failure) throw std::runtime_error(*failure);
    texts.push_back(text);
}

QString RecordingDialogs::open_file(const DialogFilter&, const QString&) {
    ADD_FAILURE() << "an open dialog was asked for";
    return {};
}

QString RecordingDialogs::save_file(const QString&, const std::vector<DialogFilter>&,
                                    const QString&) {
    ADD_FAILURE() << "a save dialog was asked for";
    return {};
}

void RecordingDialogs::show_error(const QString& title, const QString& message) {
    errors.push_back({title, message});
}

// `ADD_FAILURE` does not end the test, so an answer is still needed.
UnsavedAnswer RecordingDialogs::ask_unsaved(const UnsavedQuestion& question) {
    ADD_FAILURE() << "the unsaved result question was asked: " << question.message.toStdString();
    return UnsavedAnswer::cancel;
}

RecordingApp::RecordingApp() : window(std::make_unique<QMainWindow>()) {
    forget_remembered_places();
    auto recording_clipboard = std::make_unique<RecordingClipboard>();
    auto recording_dialogs = std::make_unique<RecordingDialogs>();
    // The plain pointers are taken before ownership moves into the app, and they are valid only
    // while it lives.
    clipboard = recording_clipboard.get();
    dialogs = recording_dialogs.get();
    app = std::make_unique<App>(
        *window, model,
        PlatformServices{std::move(recording_dialogs), std::move(recording_clipboard)});
    window->show();
    settle();
}

RecordingApp::~RecordingApp() {
    // The app goes first because it was built on the window.
    app.reset();
    window.reset();
}

void RecordingApp::settle() {
    // Handling events can ask for another layout, hence several passes.
    for (int i = 0; i < 3; ++i) {
        if (QLayout* layout = window->centralWidget()->layout()) layout->activate();
        QCoreApplication::processEvents();
    }
}

}  // namespace lumarix::testing
