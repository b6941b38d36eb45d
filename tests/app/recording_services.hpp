#pragma once
// A clipboard and dialogs that remember what they were asked, and a shown main
// window whose controller uses them. The open and save dialogs still fail the
// test: nothing here may ask for a file.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "app/app.hpp"
#include "app/toolkit/platform_services.hpp"

namespace lumarix::testing {

class RecordingClipboard : public Clipboard {
  public:
    // Records `text`; throws std::runtime_error(`failure`) instead while one is set.
    void put_text(const QString& text) override;

    std::vector<QString> texts;
    std::optional<std::string> failure;
};

struct ShownError {
    QString title;
    QString message;
};

class RecordingDialogs : public DialogService {
  public:
    QString open_file(const DialogFilter& filter, const QString& folder) override;
    QString save_file(const QString& default_suffix, const std::vector<DialogFilter>& filters,
                      const QString& suggested) override;
    // Records the box and returns at once, as if the user had dismissed it.
    void show_error(const QString& title, const QString& message) override;
    UnsavedAnswer ask_unsaved(const UnsavedQuestion& question) override;

    std::vector<ShownError> errors;
};

// A main window with its App, shown (offscreen) and laid out, on the recording services.
struct RecordingApp {
    RecordingApp();
    ~RecordingApp();
    void settle();

    RecordingClipboard* clipboard;  // owned by the app
    RecordingDialogs* dialogs;      // owned by the app
    AppModel model;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<App> app;
};

}  // namespace lumarix::testing
