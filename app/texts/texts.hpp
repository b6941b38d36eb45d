#pragma once
// The interface's texts in English and Russian, looked up by key.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumarix {

struct TextEntry {
    std::string key;
    std::string text;  // UTF-8
};

// The texts of one language, in the table's order.
class TextMap {
  public:
    explicit TextMap(std::vector<TextEntry> entries) : entries_(std::move(entries)) {}

    // The text of `key`, or nullptr when this language has no such key.
    const std::string* find(std::string_view key) const;
    const std::vector<TextEntry>& entries() const { return entries_; }

  private:
    std::vector<TextEntry> entries_;
};

using LanguageTable = std::map<std::string, TextMap, std::less<>>;

// "en" and "ru". Built once at program start; `cores` carries the processor
// count of that moment.
extern const LanguageTable LANG;

// The text of `key` in `lang_code`, or the key itself when that language
// (or the language itself) does not have it. No fallback to the other language.
std::string lookup_text(const LanguageTable& table, std::string_view lang_code,
                        std::string_view key);

}  // namespace lumarix
