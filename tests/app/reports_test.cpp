/*
 * Checks the texts that report progress and failures: patterns filled with values, messages cut to
 * a length, and the description of a caught exception. The first two are plain functions of their
 * input, while the last depends on which exception is being handled when it is called.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/session/failure_report.hpp"
#include "app/texts/text_fill.hpp"
#include "export/image_encoding.hpp"

namespace lumarix {
namespace {

TEST(TextFill, PlaceholdersTakeTheValuesInOrder) {
    struct Case {
        const char* pattern;
        QStringList values;
        const char* filled;
    };
    // Values arrive as finished text, so {:.1f} takes "1.4" as it stands. Spare values are
    // ignored, and a placeholder without a value stays in the text.
    const Case cases[] = {
        {"Reference: {}\u00D7{} px", {"8", "6"}, "Reference: 8\u00D76 px"},
        {"Grain: {:.1f} | Structure: {:.1f}", {"1.4", "2.0"}, "Grain: 1.4 | Structure: 2.0"},
        {"Saved: {}", {"a {b}.png"}, "Saved: a {b}.png"},  // values are not scanned again
        {"no placeholder", {"x"}, "no placeholder"},
        {"{} and {}", {"one"}, "one and {}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill_text(QString::fromUtf8(c.pattern), c.values), QString::fromUtf8(c.filled))
            << c.pattern;
    }
}

TEST(TextFill, CutsCountCharactersAndNeverSplitOne) {
    const QString emoji = QString::fromUtf8("\U0001F525");  // two UTF-16 units
    // Five characters in seven UTF-16 units: cutting at 3 keeps the emoji and "ab", which is four
    // units.
    const QString text = emoji + QStringLiteral("ab") + emoji + QStringLiteral("c");
    EXPECT_EQ(first_characters(text, 1), emoji);
    EXPECT_EQ(first_characters(text, 3), emoji + QStringLiteral("ab"));
    EXPECT_EQ(first_characters(text, 4), emoji + QStringLiteral("ab") + emoji);
    EXPECT_EQ(first_characters(text, 80), text);
    EXPECT_EQ(first_characters(QString(), 5), QString());
    const QString cyrillic = QString::fromUtf8("\u041E\u0448\u0438\u0431\u043A\u0430");
    EXPECT_EQ(first_characters(cyrillic, 2), QString::fromUtf8("\u041E\u0448"));
}

TEST(FailureReport, NamesTheKindAndMessageAndTracesWhereItWasCaught) {
    struct Case {
        void (*fail)();
        const char* kind;
        const char* message;
    };
    const Case cases[] = {
        {[] { throw std::invalid_argument("no reference image"); }, "std::invalid_argument",
         "no reference image"},
        {[] { throw EncodeError("too wide"); }, "EncodeError", "too wide"},
        {[] { throw 42; }, "int", "no message"},
    };
    for (const Case& c : cases) {
        FailureReport report;
        try {
            c.fail();
        } catch (...) {
            // Has to be called inside the handler, because the exception is current only there.
            report = describe_current_failure();
        }
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.message, c.message);
        EXPECT_EQ(report.summary(), std::string(c.kind) + ": " + c.message);
        EXPECT_FALSE(report.trace.empty());
        // Searching backwards from position 0 can match only at the start, so this checks how the
        // text begins.
        EXPECT_EQ(report.text().rfind(report.summary() + "\n\nCaught at:\n  at ", 0), 0u)
            << report.text();
    }
    EXPECT_EQ(describe_current_failure().kind, "unknown failure");  // nothing being handled
}

}  // namespace
}  // namespace lumarix
