/*
 * Checks the observable settings that controls write to and the text shown for their values. A
 * test registers observers, writes to a setting, and compares what the observers were handed with
 * what get() returns afterwards. The number formatting is checked on its own, from value to text.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/toolkit/bindings.hpp"
#include "app/toolkit/observable.hpp"

namespace lumarix {
namespace {

TEST(Observable, EveryWriteCallsEveryObserverInOrderWithTheStoredValue) {
    DoubleSetting setting{1.0};
    std::vector<std::pair<char, double>> calls;
    setting.observe([&](double v) {
        calls.emplace_back('a', v);
        // Reading back inside the observer proves that the value is stored before anyone is told
        // of it.
        EXPECT_EQ(setting.get(), v);
    });
    setting.observe([&](double v) { calls.emplace_back('b', v); });
    setting.set(2.5);
    setting.set(2.5);  // the same value is a write too
    const std::vector<std::pair<char, double>> expected = {
        {'a', 2.5}, {'b', 2.5}, {'a', 2.5}, {'b', 2.5}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(setting.get(), 2.5);
}

TEST(Observable, TextSettingKeepsTheTextWritten) {
    TextSetting setting{QStringLiteral("x")};
    QStringList seen;
    setting.observe([&](const QString& t) { seen << t; });
    setting.set(QStringLiteral("8-bit"));
    EXPECT_EQ(setting.get(), QStringLiteral("8-bit"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("8-bit")});
}

// The cut goes towards zero and never rounds: 87.6 reads 87, and -0.5 reads 0 where rounding down
// would give -1.
TEST(Observable, WholeNumberCutsOffTheFraction) {
    struct Case {
        double written;
        int read;
    };
    for (const Case c : {Case{57.9, 57}, Case{57.0, 57}, Case{10.99, 10}, Case{100.0, 100},
                         Case{87.6, 87}, Case{-0.5, 0}}) {
        WholeNumberSetting setting{95};
        // Neither -1 nor the initial 95 is an expected value, so a missed call or write cannot
        // pass unnoticed.
        int observed = -1;
        setting.observe([&](int v) { observed = v; });
        setting.set(c.written);
        EXPECT_EQ(setting.get(), c.read) << c.written;
        EXPECT_EQ(observed, c.read) << c.written;
    }
}

// Rounding can carry into the whole part, as 4.96 shows 5.0, while 0.04 drops to 0.0.
TEST(ValueText, StrengthsShowOneRoundedDecimalAndQualityAPercentage) {
    struct Case {
        double value;
        const char* text;
    };
    for (const Case c :
         {Case{0.0, "0.0"}, Case{2.0, "2.0"}, Case{1.37, "1.4"}, Case{3.66, "3.7"},
          Case{3.74, "3.7"}, Case{0.04, "0.0"}, Case{4.0, "4.0"}, Case{4.96, "5.0"}}) {
        EXPECT_EQ(one_decimal(c.value), QString::fromLatin1(c.text)) << c.value;
    }
    EXPECT_EQ(whole_percent(57), QStringLiteral("57%"));
    EXPECT_EQ(whole_percent(100), QStringLiteral("100%"));
    EXPECT_EQ(whole_percent(10), QStringLiteral("10%"));
}

}  // namespace
}  // namespace lumarix
