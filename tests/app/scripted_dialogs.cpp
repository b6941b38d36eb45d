/*
 * Answers dialog requests from a script without showing a window. Each request is logged in the
 * shared DialogScript first, then answered from the front of its queue, so even a request that
 * finds no answer is on record.
 */
#include "tests/app/scripted_dialogs.hpp"

#include <gtest/gtest.h>

namespace lumarix::testing {

namespace {
QString next_answer(std::deque<QString>& answers, const char* dialog) {
    if (answers.empty()) {
        // ADD_FAILURE marks the test failed but does not stop it, so an answer must still be
        // returned.
        ADD_FAILURE() << "a " << dialog << " dialog was asked for with no answer left";
        return {};
    }
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}
}  // namespace

QString ScriptedDialogs::open_file(const DialogFilter& filter) {
    script_->open_asked.push_back(filter);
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
    // The error is already in errors when this runs. The check matters because calling an empty
    // std::function throws.
    if (script_->while_error_open) script_->while_error_open();
}

}  // namespace lumarix::testing
