#pragma once
// The language of the interface, English or Russian, and the texts in it.

#include <functional>
#include <string>
#include <string_view>

#include <QString>
#include <QStringList>

#include "app/texts/status_line.hpp"

namespace lumarix {

using TextLookup = std::function<QString(std::string_view key)>;

class Language {
  public:
    const std::string& code() const { return code_; }
    // "en" or "ru"; any other code answers every key with the key itself.
    void set(std::string code) { code_ = std::move(code); }
    // English to Russian and back.
    void toggle();

    // The text of `key` in the main table (LANG) or the hint table (HINTS); the
    // key itself when that language does not have it.
    QString text(std::string_view key) const;
    QString hint(std::string_view key) const;
    // Looks texts up in whatever the language is at the time of each call.
    TextLookup lookup() const;

    // What the status line says for `key` of the main table (or the hint table),
    // said now: in this language, with `values` in the placeholders.
    StatusText status(std::string key, QStringList values = {}) const;
    StatusText hint_status(std::string key) const;

  private:
    std::string code_ = "en";
};

}  // namespace lumarix
