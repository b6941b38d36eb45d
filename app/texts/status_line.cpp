/*
 * Keeps the status line as a key, language and values, renders it when said, and passes the
 * rendering to the observers.
 */
#include "app/texts/status_line.hpp"

#include <utility>

#include "app/texts/text_fill.hpp"

namespace lumarix {

namespace {

bool gives_way_to_ready_message(const QString& shown) {
    // The case counts: "Cleared. Load new textures." gives way, while "Preview ready." stays.
    for (const char* word : {"Ready", "Готово", "Load"}) {
        if (shown.contains(QString::fromUtf8(word), Qt::CaseSensitive)) return true;
    }
    return false;
}

}  // namespace

StatusText StatusText::of(const LanguageTable& table, std::string key, std::string lang,
                          QStringList values) {
    StatusText text;
    // Only the address is kept, so the table must outlive the StatusText; LANG and HINTS are
    // namespace-scope constants.
    text.table_ = &table;
    text.key_ = std::move(key);
    text.lang_ = std::move(lang);
    text.values_ = std::move(values);
    return text;
}

StatusText StatusText::fixed(QString text) {
    StatusText status;
    status.fixed_ = std::move(text);
    return status;
}

QString StatusText::render() const {
    // No table means a fixed or default text; the default one is empty.
    if (!table_) return fixed_;
    return fill_text(QString::fromStdString(lookup_text(*table_, lang_, key_)), values_);
}

void StatusLine::say(StatusText text) {
    // Both members are updated before the observers run, so get() already returns the new text
    // inside them.
    said_ = std::move(text);
    shown_ = said_.render();
    // By index: an observer may attach another one while it runs.
    for (std::size_t i = 0; i < observers_.size(); ++i) observers_[i](shown_);
}

void StatusLine::observe(Observer observer) {
    observers_.push_back(std::move(observer));
}

void StatusLine::language_switched(const std::string& lang) {
    if (gives_way_to_ready_message(shown_)) say(StatusText::of(LANG, "status_ready", lang));
}

}  // namespace lumarix
