/*
 * Checks the status messages in three steps: how a StatusText renders, how a StatusLine passes
 * each saying to its observers, and what a language switch does to the message on show. A
 * StatusText carries either a key with its language and values, or fixed text. The last test runs
 * a table of messages through say() and language_switched(), and compares the text, the
 * notifications and the key left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/texts/hint_texts.hpp"
#include "app/texts/status_line.hpp"
#include "app/texts/texts.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

TEST(StatusText, RendersItsKeyInItsOwnLanguageFilledWithItsValues) {
    struct Case {
        StatusText text;
        QString rendered;
    };
    // The edge cases are in the later rows: with no values the {} stays in the text, an unknown
    // key renders as the key itself, and a default StatusText renders as empty.
    const Case cases[] = {
        {StatusText::of(LANG, "status_ref_loaded", "en", {"80", "60"}),
         QString::fromUtf8("\u2705 Reference: 80\u00D760 px")},
        {StatusText::of(LANG, "status_ref_loaded", "ru", {"80", "60"}),
         QString::fromUtf8("\u2705 \u042D\u0442\u0430\u043B\u043E\u043D: 80\u00D760 px")},
        {StatusText::of(LANG, "status_processing", "en", {"1.4", "2.0"}),
         QString::fromUtf8("\u23F3 Preview... Grain: 1.4 | Structure: 2.0")},
        {StatusText::of(LANG, "error_generic", "en"), QString::fromUtf8("\u274C Error: {}")},
        {StatusText::of(HINTS, "drop_several", "en"),
         QString::fromUtf8("\u274C Drop one image file at a time.")},
        {StatusText::of(LANG, "no_such_key", "en"), QStringLiteral("no_such_key")},
        {StatusText::fixed(QStringLiteral("as written")), QStringLiteral("as written")},
        {StatusText(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text.render(), c.rendered) << c.rendered.toStdString();
    }
}

TEST(StatusLine, EverySayingIsShownToEveryObserverInOrder) {
    StatusLine line;
    std::vector<std::pair<char, QString>> seen;
    line.observe([&](const QString& shown) {
        seen.emplace_back('a', shown);
        // The line already holds the new text when its observers run, so an observer may read it
        // back with get().
        EXPECT_EQ(line.get(), shown);
    });
    line.observe([&](const QString& shown) { seen.emplace_back('b', shown); });
    line.say(StatusText::of(LANG, "status_reset", "ru"));
    line.say(StatusText::of(LANG, "status_reset", "ru"));  // the same again is a saying too
    // lookup_text takes the language before the key, while StatusText::of takes the key first.
    // Swapped, this would still compile, but it would answer "ru", because an unknown language
    // gives back the key.
    const QString reset = QString::fromStdString(lookup_text(LANG, "ru", "status_reset"));
    // Two sayings to two observers make four entries; for each saying, a comes before b because it
    // was attached first.
    const std::vector<std::pair<char, QString>> expected = {
        {'a', reset}, {'b', reset}, {'a', reset}, {'b', reset}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(line.said().key(), "status_reset");
    EXPECT_EQ(line.said().lang(), "ru");
}

TEST(StatusLine, ASwitchGivesWayToTheReadyMessageOnlyForTheThreeExactWords) {
    struct Case {
        const char* from;  // the language the switch starts in
        StatusText status;
        bool becomes_ready;
    };
    // Builds a message from the main table; the values may be left out for a text without
    // placeholders.
    const auto keyed = [](const char* key, const char* lang, QStringList values = {}) {
        return StatusText::of(LANG, key, lang, std::move(values));
    };
    const StatusText full_run =
        StatusText::fixed(QString::fromUtf8("\u23F3 Full processing on 15 cores..."));
    // The words are "Ready", "Load" and "Готово", matched with their case anywhere in the rendered
    // text. So "already Loaded" counts through its "Load", while "unloaded.png" and "READY, LOAD"
    // do not. All three count whichever language the switch starts in: the English status_cleared
    // still gives way when switching from "ru".
    const Case cases[] = {
        {"en", keyed("status_ready", "en"), true},           // "Load both textures..."
        {"en", keyed("status_cleared", "en"), true},         // "... Load new textures."
        {"en", keyed("status_preview_ready", "en"), false},  // "ready", lower case
        {"en", keyed("status_full_ready", "en"), false},     // "ready", lower case
        {"en", keyed("status_reset", "en"), false},
        {"en", keyed("status_ref_loaded", "en", {"8", "6"}), false},
        {"en", full_run, false},
        {"en", keyed("error_generic", "en", {"Ready.png: damaged"}), true},  // in a value
        {"en", keyed("status_saved", "en", {"unloaded.png"}), false},
        {"en", StatusText::fixed(QStringLiteral("Ready at the end")), true},
        {"en", StatusText::fixed(QStringLiteral("already Loaded")), true},  // anywhere
        {"en", StatusText::fixed(QStringLiteral("READY, LOAD")), false},
        {"en", StatusText::fixed(QStringLiteral("load")), false},
        {"en", StatusText(), false},
        {"ru", keyed("status_full_ready", "ru"), true},      // "Готово!"
        {"ru", keyed("status_preview_ready", "ru"), false},  // "готово", lower case
        {"ru", keyed("status_ready", "ru"), false},
        {"ru", keyed("status_cleared", "ru"), false},
        {"ru", keyed("error_generic", "ru"), false},
        {"ru", keyed("status_cleared", "en"), true},  // said in English before a switch
        {"ru", full_run, false},
    };
    for (const Case& c : cases) {
        // Rendered before the switch, as the text that a line which does not give way must still
        // show afterwards.
        const QString before = c.status.render();
        SCOPED_TRACE(before.toStdString());
        StatusLine line;
        std::vector<QString> shown;
        line.say(c.status);
        // Attached after say(), so shown collects only what the switch itself announces.
        line.observe([&](const QString& text) { shown.push_back(text); });
        // The switch goes to the other of the two languages. The std::string makes == compare the
        // characters; on two plain pointers it would compare addresses.
        const std::string now = std::string(c.from) == "en" ? "ru" : "en";
        line.language_switched(now);
        // Any other line keeps its text, in the language it was said in, and says nothing.
        const QString ready = QString::fromStdString(lookup_text(LANG, now, "status_ready"));
        EXPECT_EQ(line.get(), c.becomes_ready ? ready : before);
        // A line that gives way is announced exactly once; one that stays must not notify at all,
        // not even with its old text.
        EXPECT_EQ(shown, c.becomes_ready ? std::vector<QString>{ready} : std::vector<QString>{});
        // The replacement is a keyed message in the new language, even where the old one was fixed
        // text such as "Ready at the end".
        if (c.becomes_ready) {
            EXPECT_EQ(line.said().key(), "status_ready");
            EXPECT_EQ(line.said().lang(), now);
        }
    }
}

}  // namespace
}  // namespace lumarix
