/*
 * Stands in for the real dialogs: each request is recorded in the shared DialogScript, then
 * answered from the front of the matching queue. A test that holds the same script can queue
 * answers beforehand and read the records afterwards.
 */
#include "tests/app/scripted_dialogs.hpp"

#include <gtest/gtest.h>

namespace lumarix::testing {

namespace {
QString next_answer(std::deque<QString>& answers, const char* dialog) {
    if (answers.empty()) {
        // ADD_FAILURE doesn't stop the test, so the caller still needs an answer: the null string,
        // which counts as a cancel.
        ADD_FAILURE() << "a " << dialog << " dialog was asked for with no answer left";
        return {};
    }
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}
}  // namespace

QString ScriptedDialogs::open_file(const DialogFilter& filter, const QString& folder) {
    script_->open_asked.push_back(filter);
    script_->open_folders.push_back(folder);
    return next_answer(script_->open_answers, "open");
}

QString ScriptedDialogs::save_file(const QString& default_suffix,
                                   const std::vector<DialogFilter>& filters,
                                   const QString& suggested) {
    script_->save_asked.push_back({default_suffix, filters, suggested});
    return next_answer(script_->save_answers, "save");
}

void ScriptedDialogs::show_error(const QString& title, const QString& message) {
    script_->errors.push_back({title, message});
    // The error is already recorded, so the callback can inspect it; show_error returns only once
    // the callback has finished.
    if (script_->while_error_open) script_->while_error_open();
}

UnsavedAnswer ScriptedDialogs::ask_unsaved(const UnsavedQuestion& question) {
    script_->unsaved_asked.push_back(question);
    if (script_->unsaved_answers.empty()) {
        ADD_FAILURE() << "the unsaved result question was asked with no answer left";
        return UnsavedAnswer::cancel;
    }
    const UnsavedAnswer answer = script_->unsaved_answers.front();
    script_->unsaved_answers.pop_front();
    return answer;
}

}  // namespace lumarix::testing
