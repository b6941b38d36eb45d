#include <gtest/gtest.h>

#include <vector>

#include "app/hint_texts.hpp"
#include "app/status_line.hpp"
#include "app/texts.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

TEST(StatusText, RendersItsKeyInItsOwnLanguageFilledWithItsValues) {
    struct Case {
        StatusText text;
        QString rendered;
    };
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
        EXPECT_EQ(line.get(), shown);
    });
    line.observe([&](const QString& shown) { seen.emplace_back('b', shown); });
    line.say(StatusText::of(LANG, "status_reset", "ru"));
    line.say(StatusText::of(LANG, "status_reset", "ru"));  // the same again is a saying too
    const QString reset = QString::fromStdString(lookup_text(LANG, "ru", "status_reset"));
    const std::vector<std::pair<char, QString>> expected = {
        {'a', reset}, {'b', reset}, {'a', reset}, {'b', reset}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(line.said().key(), "status_reset");
    EXPECT_EQ(line.said().lang(), "ru");
}

}  // namespace
}  // namespace lumarix
