/*
 * Pairs the current language code with the two text tables: text() and status() read LANG, hint()
 * and hint_status() read HINTS.
 */
#include "app/texts/language.hpp"

#include <utility>

#include "app/texts/hint_texts.hpp"
#include "app/texts/texts.hpp"

namespace lumarix {

void Language::toggle() {
    // Any code other than "en" also turns into "en".
    code_ = code_ == "en" ? "ru" : "en";
}

QString Language::text(std::string_view key) const {
    return QString::fromStdString(lookup_text(LANG, code_, key));
}

QString Language::hint(std::string_view key) const {
    return QString::fromStdString(lookup_text(HINTS, code_, key));
}

TextLookup Language::lookup() const {
    // Captures this, not the code: it follows later switches but must not be called after this
    // Language is gone.
    return [this](std::string_view key) { return text(key); };
}

StatusText Language::status(std::string key, QStringList values) const {
    // code_ is copied, so a later switch leaves this status in its language.
    return StatusText::of(LANG, std::move(key), code_, std::move(values));
}

StatusText Language::hint_status(std::string key) const {
    return StatusText::of(HINTS, std::move(key), code_);
}

}  // namespace lumarix
