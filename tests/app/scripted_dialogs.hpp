#pragma once
// Dialogs that answer as a test says, and remember what they were asked.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "app/toolkit/platform_services.hpp"

namespace lumarix::testing {

struct DialogScript {
    // The paths the dialogs hand back, in order; an empty text is a cancel. A
    // dialog asked with no answer left fails the test and cancels.
    std::deque<QString> open_answers;
    std::deque<QString> save_answers;
    std::deque<UnsavedAnswer> unsaved_answers;

    std::vector<DialogFilter> open_asked;  // the filter of each open dialog
    std::vector<QString> open_folders;     // the folder each open dialog opened in
    struct SaveAsked {
        QString default_suffix;
        std::vector<DialogFilter> filters;
        QString suggested;
    };
    std::vector<SaveAsked> save_asked;
    struct ErrorShown {
        QString title;
        QString message;
    };
    std::vector<ErrorShown> errors;
    std::vector<UnsavedQuestion> unsaved_asked;
    // Runs while an error box is open, before it is dismissed.
    std::function<void()> while_error_open;
};

class ScriptedDialogs : public DialogService {
  public:
    explicit ScriptedDialogs(std::shared_ptr<DialogScript> script) : script_(std::move(script)) {}
    QString open_file(const DialogFilter& filter, const QString& folder) override;
    QString save_file(const QString& default_suffix, const std::vector<DialogFilter>& filters,
                      const QString& suggested) override;
    void show_error(const QString& title, const QString& message) override;
    UnsavedAnswer ask_unsaved(const UnsavedQuestion& question) override;

  private:
    std::shared_ptr<DialogScript> script_;
};

}  // namespace lumarix::testing
