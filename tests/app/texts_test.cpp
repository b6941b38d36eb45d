#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <QList>
#include <QString>

#include "app/texts/hint_texts.hpp"
#include "app/texts/texts.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;

std::vector<char32_t> code_points(const std::string& utf8) {
    std::vector<char32_t> points;
    for (char32_t c : QString::fromStdString(utf8).toUcs4()) points.push_back(c);
    return points;
}

struct Table {
    const char* name;
    const LanguageTable& languages;
};
const Table kTables[] = {{"LANG", LANG}, {"HINTS", HINTS}};

std::vector<std::string> keys_of(const TextMap& map) {
    std::vector<std::string> keys;
    for (const TextEntry& e : map.entries()) keys.push_back(e.key);
    return keys;
}

// The keys that the application's sources look up: the string literals among the arguments of
// `_t(...)`, `t(...)` (the controller's lookup handed to the window builders and the contacts
// window) and `loaded_text(...)`, which read the main table, and of `hint(...)`, which reads the
// hints; a key chosen by a condition, `hint(several ? "a" : "b")`, counts both. Comments and the
// insides of other string literals are skipped.
struct SourceKeys {
    std::set<std::string> texts;
    std::set<std::string> hints;
    std::vector<std::string> files;
};

bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Reads the literal that starts at code[i] (a quote, or R" for a raw one); i ends past it.
std::string read_literal(const std::string& code, std::size_t& i) {
    if (code[i] == 'R') {
        const std::string_view rest = std::string_view(code).substr(i + 2);
        const std::size_t open = rest.find('(');
        std::string close(1, ')');
        close.append(rest.substr(0, open));
        close.push_back('"');
        const std::size_t end = rest.find(close, open);
        i += 2 + end + close.size();
        return std::string(rest.substr(open + 1, end - open - 1));
    }
    std::string text;
    const char quote = code[i++];
    while (i < code.size() && code[i] != quote) {
        if (code[i] == '\\') text += code[i++];
        text += code[i++];
    }
    ++i;
    return text;
}

// Skips a comment at code[i], if one starts there.
bool skip_comment(const std::string& code, std::size_t& i) {
    if (code.compare(i, 2, "//") == 0) {
        i = code.find('\n', i);
        if (i == std::string::npos) i = code.size();
        return true;
    }
    if (code.compare(i, 2, "/*") == 0) {
        const std::size_t end = code.find("*/", i + 2);
        i = end == std::string::npos ? code.size() : end + 2;
        return true;
    }
    return false;
}

bool starts_literal(const std::string& code, std::size_t i) {
    return code[i] == '"' || code[i] == '\'' || code.compare(i, 2, "R\"") == 0;
}

// Skips the name or number at code[i], digit separators (1'000) included, and returns it.
std::string read_word(const std::string& code, std::size_t& i) {
    const std::size_t start = i;
    const bool number = std::isdigit(static_cast<unsigned char>(code[i]));
    while (i < code.size() && (is_identifier_char(code[i]) || (number && code[i] == '\''))) ++i;
    return code.substr(start, i - start);
}

// From `at` (the parameter list of a function's definition or declaration),
// the string literals of its body, if it has one here.
void collect_returned_keys(const std::string& code, std::size_t at, std::set<std::string>& into) {
    std::size_t j = at;
    int depth = 0;
    for (; j < code.size(); ++j) {  // past the parameters
        if (code[j] == '(') ++depth;
        if (code[j] == ')' && --depth == 0) break;
    }
    while (j < code.size() && code[j] != '{' && code[j] != ';') ++j;
    if (j == code.size() || code[j] == ';') return;
    depth = 0;
    while (j < code.size()) {
        if (skip_comment(code, j)) continue;
        if (starts_literal(code, j)) {
            const bool string = code[j] != '\'';
            const std::string literal = read_literal(code, j);
            if (string) into.insert(literal);
            continue;
        }
        const char c = code[j++];
        if (c == '{') ++depth;
        if (c == '}' && --depth == 0) return;
    }
}

void collect_keys(const std::string& code, SourceKeys& keys) {
    std::size_t i = 0;
    while (i < code.size()) {
        if (skip_comment(code, i)) continue;
        if (starts_literal(code, i)) {
            read_literal(code, i);
            continue;
        }
        if (!is_identifier_char(code[i])) {
            ++i;
            continue;
        }
        const std::string name = read_word(code, i);
        const bool key_function =
            name.size() > 9 && name.compare(name.size() - 9, 9, "_text_key") == 0;
        if (name != "_t" && name != "t" && name != "hint" && name != "loaded_text" &&
            name != "say" && name != "hint_status" && !key_function) {
            continue;
        }
        std::size_t j = i;
        while (j < code.size() && std::isspace(static_cast<unsigned char>(code[j]))) ++j;
        if (j == code.size() || code[j] != '(') continue;
        if (key_function) {
            // A function that answers a text key: the keys are the strings it returns.
            collect_returned_keys(code, j, keys.texts);
            continue;
        }
        std::set<std::string>& into =
            name == "hint" || name == "hint_status" ? keys.hints : keys.texts;
        int depth = 0;
        for (++j; j < code.size();) {
            if (skip_comment(code, j)) continue;
            if (starts_literal(code, j)) {
                const bool string = code[j] != '\'';
                const std::string literal = read_literal(code, j);
                if (string && depth == 0) into.insert(literal);
                continue;
            }
            if (is_identifier_char(code[j])) {
                read_word(code, j);
                continue;
            }
            const char c = code[j++];
            if (c == '(' || c == '{' || c == '[') ++depth;
            if (c == ')' || c == '}' || c == ']') {
                if (depth == 0) break;
                --depth;
            }
        }
    }
}

SourceKeys keys_in_sources(const fs::path& folder) {
    SourceKeys keys;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() ||
            (path.extension() != ".cpp" && path.extension() != ".hpp")) {
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        std::stringstream code;
        code << in.rdbuf();
        collect_keys(code.str(), keys);
        keys.files.push_back(path.filename().string());
    }
    return keys;
}

const SourceKeys& app_source_keys() {
    static const SourceKeys keys = keys_in_sources(LUMARIX_APP_SOURCE_DIR);
    return keys;
}

TEST(TextTable, BothLanguagesHaveTheSameKeysEachOnce) {
    for (const Table& table : kTables) {
        SCOPED_TRACE(table.name);
        ASSERT_EQ(table.languages.count("en"), 1u);
        ASSERT_EQ(table.languages.count("ru"), 1u);
        const std::vector<std::string> en = keys_of(table.languages.at("en"));
        const std::vector<std::string> ru = keys_of(table.languages.at("ru"));
        const std::set<std::string> en_keys(en.begin(), en.end());
        const std::set<std::string> ru_keys(ru.begin(), ru.end());
        EXPECT_EQ(en_keys.size(), en.size()) << "a key twice in English";
        EXPECT_EQ(ru_keys.size(), ru.size()) << "a key twice in Russian";
        for (const std::string& key : en_keys) EXPECT_EQ(ru_keys.count(key), 1u) << key;
        for (const std::string& key : ru_keys) EXPECT_EQ(en_keys.count(key), 1u) << key;
    }
}

TEST(TextTable, TheScanOfTheSourcesSeesEveryFormOfLookup) {
    const SourceKeys& used = app_source_keys();
    ASSERT_FALSE(used.files.empty()) << LUMARIX_APP_SOURCE_DIR;
    // One key of each form the sources use: _t("..."), t("..."), say("..."), loaded_text("...",
    // image), hint("...") and a hint chosen by a condition.
    for (const char* key : {"status_ready", "btn_process", "status_tgt_loaded"}) {
        EXPECT_EQ(used.texts.count(key), 1u) << key;
    }
    for (const char* key : {"tip_compare", "drop_several", "drop_not_file"}) {
        EXPECT_EQ(used.hints.count(key), 1u) << key;
    }
}

// A key missing from the table shows its own name on screen.
TEST(TextTable, EveryKeyTheApplicationLooksUpIsInBothLanguages) {
    const SourceKeys& used = app_source_keys();
    const auto check = [](const std::set<std::string>& keys, const Table& table) {
        for (const std::string& key : keys) {
            for (const char* code : {"en", "ru"}) {
                EXPECT_NE(table.languages.at(code).find(key), nullptr)
                    << table.name << " has no \"" << key << "\" in " << code;
            }
        }
    };
    check(used.texts, kTables[0]);
    check(used.hints, kTables[1]);
}

TEST(TextTable, EveryTextIsLookedUpSomewhere) {
    const SourceKeys& used = app_source_keys();
    for (const std::string& key : keys_of(LANG.at("en"))) {
        EXPECT_EQ(used.texts.count(key), 1u) << "LANG \"" << key << "\" is never looked up";
    }
    for (const std::string& key : keys_of(HINTS.at("en"))) {
        EXPECT_EQ(used.hints.count(key), 1u) << "HINTS \"" << key << "\" is never looked up";
    }
}

// fill_text fills the placeholders in order, so a translation must keep them all, in order,
// with their formats.
TEST(TextTable, BothLanguagesHaveTheSamePlaceholdersInTheSameOrder) {
    const std::regex placeholder(R"(\{[^{}]*\})");
    const auto placeholders = [&](const std::string& text) {
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
             it != std::sregex_iterator(); ++it) {
            found.push_back(it->str());
        }
        return found;
    };
    for (const Table& table : kTables) {
        for (const TextEntry& e : table.languages.at("en").entries()) {
            const std::string* ru = table.languages.at("ru").find(e.key);
            ASSERT_NE(ru, nullptr) << e.key;
            EXPECT_EQ(placeholders(*ru), placeholders(e.text)) << table.name << " " << e.key;
        }
    }
}

// A leading mark (an emoji or symbol) is one code point and one space before the words, and the
// same in both languages; the language button's flag is the one mark that differs.
TEST(TextTable, MarksAreOneCodePointAndOneSpaceAndTheSameInBothLanguages) {
    const auto mark_of = [](const std::vector<char32_t>& points) -> char32_t {
        return !points.empty() && points[0] >= 0x2000 ? points[0] : 0;
    };
    for (const Table& table : kTables) {
        for (const TextEntry& e : table.languages.at("en").entries()) {
            SCOPED_TRACE(std::string(table.name) + " " + e.key);
            const std::string* ru_text = table.languages.at("ru").find(e.key);
            ASSERT_NE(ru_text, nullptr);
            const std::vector<char32_t> en = code_points(e.text);
            const std::vector<char32_t> ru = code_points(*ru_text);
            for (const std::vector<char32_t>* points : {&en, &ru}) {
                if (mark_of(*points) == 0) continue;
                ASSERT_GE(points->size(), 3u);
                EXPECT_EQ((*points)[1], U' ');
                EXPECT_NE((*points)[2], U' ');
            }
            if (e.key != "lang") {
                EXPECT_EQ(mark_of(en), mark_of(ru));
            }
        }
    }
}

TEST(TextTable, NoTextCarriesSelectorsJoinersEllipsesOrCurlyQuotes) {
    const std::set<char32_t> banned = {0xFE0F, 0x200D, 0x2026, 0x2018, 0x2019};
    for (const Table& table : kTables) {
        for (const auto& [code, map] : table.languages) {
            for (const TextEntry& e : map.entries()) {
                for (char32_t c : code_points(e.text)) {
                    EXPECT_EQ(banned.count(c), 0u) << table.name << " " << code << " " << e.key
                                                   << " U+" << std::hex << static_cast<unsigned>(c);
                }
            }
        }
    }
}

TEST(TextTable, LanguageButtonTextsAreFourCodePoints) {
    EXPECT_EQ(code_points(lookup_text(LANG, "en", "lang")),
              (std::vector<char32_t>{0x1F1EC, U' ', U'E', U'N'}));
    EXPECT_EQ(code_points(lookup_text(LANG, "ru", "lang")),
              (std::vector<char32_t>{0x1F1F7, U' ', U'R', U'U'}));
}

// The ready message names the process button by the first word on it, in plain apostrophes.
TEST(TextTable, TheReadyMessageQuotesTheProcessButton) {
    for (const char* code : {"en", "ru"}) {
        const std::string button = lookup_text(LANG, code, "btn_process");
        const std::string word = button.substr(0, button.find(' '));
        EXPECT_NE(lookup_text(LANG, code, "status_preview_ready").find("'" + word + "'"),
                  std::string::npos)
            << code;
    }
}

TEST(TextTable, CoresCarriesTheProcessorCount) {
    const std::string count = std::to_string(logical_processor_count());
    EXPECT_EQ(lookup_text(LANG, "en", "cores"), "Cores: " + count);
    EXPECT_EQ(lookup_text(LANG, "ru", "cores"), "\u042F\u0434\u0440\u0430: " + count);
}

TEST(TextTable, UnknownKeyOrLanguageAnswersTheKeyItself) {
    for (const char* code : {"en", "ru", "de"}) {
        EXPECT_EQ(lookup_text(LANG, code, "no_such_key"), "no_such_key") << code;
    }
    EXPECT_EQ(lookup_text(LANG, "de", "title"), "title");
    EXPECT_EQ(lookup_text(LANG, "en", ""), "");
}

}  // namespace
}  // namespace lumarix
