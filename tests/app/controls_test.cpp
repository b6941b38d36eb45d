/*
 * Tests the settings controls and the functions that bind them to observable settings. The shared
 * rule is that data flows both ways but signals do not: writing a setting moves the control
 * silently, while user input writes the setting and emits one signal. Signal spies count the
 * emissions to tell the two directions apart. The grid test at the end checks that hiding a widget
 * does not shift its neighbours.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "app/toolkit/bindings.hpp"
#include "app/toolkit/choice_box.hpp"
#include "app/toolkit/settings_grid.hpp"
#include "app/toolkit/value_slider.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

// The spy has to count zero after both writes. A signal here would make a change from code look
// like one made by the user.
TEST(ValueSlider, WritingTheSettingMovesTheSliderSilently) {
    DoubleSetting setting{0.0};
    ValueSlider slider(0.0, 4.0);
    bind_slider(slider, setting);
    QSignalSpy moved(&slider, &ValueSlider::userMoved);
    setting.set(3.7);
    EXPECT_NEAR(slider.position_value(), 3.7, 1e-9);
    EXPECT_EQ(setting.get(), 3.7);
    setting.set(9.0);  // out of range: the handle stops at the end
    EXPECT_DOUBLE_EQ(slider.position_value(), 4.0);
    EXPECT_EQ(moved.count(), 0);
}

// Uses key presses, since these take the slider's user input path. The signal carries the new
// value, which must agree with both the setting and the handle.
TEST(ValueSlider, UserMovementWritesTheSettingAndIsReported) {
    DoubleSetting setting{2.0};
    ValueSlider slider(0.0, 5.0);
    bind_slider(slider, setting);
    QSignalSpy moved(&slider, &ValueSlider::userMoved);
    QTest::keyClick(&slider, Qt::Key_Right);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_GT(setting.get(), 2.0);
    EXPECT_DOUBLE_EQ(setting.get(), slider.position_value());
    EXPECT_DOUBLE_EQ(moved.front().front().toDouble(), setting.get());
    // End jumps to the maximum in one movement, so the count rises by exactly one.
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(moved.count(), 2);
    EXPECT_DOUBLE_EQ(setting.get(), 5.0);
}

TEST(ValueSlider, ValuesBetweenStepsStayFractional) {
    DoubleSetting setting{0.0};
    ValueSlider slider(0.0, 4.0);
    bind_slider(slider, setting);
    // The slider counts in thousandths above its minimum, so step 1370 on a range starting at 0 is
    // the value 1.37.
    slider.setValue(1370);  // as a drag to that spot would
    EXPECT_NEAR(setting.get(), 1.37, 1e-12);
}

// The setting drops the fraction while the handle keeps it. If the whole number were written back
// to the slider, the handle would jump from 57.6 to 57 during a drag.
TEST(ValueSlider, WholeNumberSettingTakesTheWholePartOfAFractionalPosition) {
    WholeNumberSetting quality{95};
    ValueSlider slider(10.0, 100.0);
    bind_slider(slider, quality);
    QLabel label;
    bind_label(label, quality, whole_percent);
    EXPECT_EQ(label.text(), QStringLiteral("95%"));
    // The range starts at 10, so 47600 steps of a thousandth give 10 + 47.6 = 57.6, and the
    // setting takes 57 without rounding up.
    slider.setValue(47600);  // position 57.6
    EXPECT_EQ(quality.get(), 57);
    EXPECT_EQ(label.text(), QStringLiteral("57%"));
    EXPECT_NEAR(slider.position_value(), 57.6, 1e-9);  // the handle stays where it was put
    quality.set(40);
    EXPECT_NEAR(slider.position_value(), 40.0, 1e-9);
}

// The box remembers its value apart from the list, so a value that drops out of the choices is
// kept and is selected again when it returns.
TEST(ChoiceBox, IsReadOnlyAndReplacingChoicesKeepsAStillOfferedValue) {
    ChoiceBox box(8);
    EXPECT_FALSE(box.isEditable());
    box.set_choices({{"8-bit", 8}, {"16-bit", 16}});
    box.show_value(16);
    box.set_choices({{"8-bit", 8}});
    EXPECT_EQ(testing::choices_of(box), QStringList{"8-bit"});
    EXPECT_EQ(box.shown(), QStringLiteral("16-bit"));  // no longer offered, still shown
    EXPECT_EQ(box.value(), QVariant(16));
    box.set_choices({{"8-bit", 8}, {"16-bit", 16}});
    EXPECT_EQ(box.currentText(), QStringLiteral("16-bit"));
    EXPECT_EQ(box.currentIndex(), 1);
}

// The selection follows the value and not the text, which is what lets a language change replace
// all the texts.
TEST(ChoiceBox, NewTextsForTheSameValuesKeepTheChosenOne) {
    ChoiceBox box(8);
    box.set_choices({{"one", 1}, {"two", 2}, {"three", 3}});
    box.show_value(2);
    box.set_choices({{"un", 1}, {"deux", 2}, {"trois", 3}});
    EXPECT_EQ(box.shown(), QStringLiteral("deux"));
    EXPECT_EQ(box.value(), QVariant(2));
    // Two entries of the same text stay two values.
    box.set_choices({{"same", 1}, {"same", 2}});
    // The value is still 2, found at index 1. A search by text would have stopped at index 0.
    EXPECT_EQ(box.currentIndex(), 1);
}

enum class Shade { light = 0, dark = 1, darker = 2 };

TEST(ChoiceBox, SettingWritesAreSilentAndUserPicksWriteTheirValue) {
    Observable<Shade> setting{Shade::light};
    ChoiceBox box(18);
    box.set_choices({{"Light", choice_value(Shade::light)},
                     {"Dark", choice_value(Shade::dark)},
                     {"Darker", choice_value(Shade::darker)}});
    bind_choice(box, setting);
    EXPECT_EQ(box.currentText(), QStringLiteral("Light"));
    QSignalSpy chosen(&box, &ChoiceBox::chosen);
    setting.set(Shade::darker);
    EXPECT_EQ(box.currentText(), QStringLiteral("Darker"));
    EXPECT_EQ(chosen.count(), 0);
    // Up moves from the third entry to the second, which counts as a user pick: one signal, and
    // the setting goes from darker to dark.
    QTest::keyClick(&box, Qt::Key_Up);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(setting.get(), Shade::dark);
    EXPECT_EQ(chosen.front().front().value<QVariant>(), choice_value(Shade::dark));
}

TEST(SettingsGrid, AHiddenWidgetKeepsItsCellAndItsNeighboursStay) {
    QWidget host;
    auto* grid = new SettingsGrid(&host);
    auto* first = new QLabel(QStringLiteral("first"));
    auto* hidden = new QLabel(QStringLiteral("a rather wide label"));
    auto* after = new QLabel(QStringLiteral("after"));
    grid->place(first, {0, 0}, margins_xy(5, 5), Qt::AlignLeft);
    // The fourth number is the column span, so this label fills columns 1 and 2 and the next one
    // starts in column 3.
    grid->place(hidden, {0, 1, 1, 2}, margins_xy(10, 8), Qt::AlignLeft);
    grid->place(after, {0, 3}, margins_xy(5, 5), Qt::AlignLeft);
    host.show();
    grid->activate();
    const int after_x = after->mapTo(&host, QPoint()).x();
    hidden->hide();
    // Hiding posts layout requests, and handling one may post another, so several passes run
    // before positions are compared.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // layout requests
    grid->activate();
    EXPECT_EQ(after->mapTo(&host, QPoint()).x(), after_x);
    // Makes sure the wide label really took up space, or an unmoved neighbour would prove nothing.
    EXPECT_GT(after_x, first->width() + hidden->width());
    const auto cell = testing::cell_of(*grid, *hidden);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->row, 0);
    EXPECT_EQ(cell->column, 1);
    EXPECT_EQ(cell->column_span, 2);
    EXPECT_EQ(testing::margins_of(*testing::margin_box_of(*hidden)), margins_xy(10, 8));
    hidden->show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    grid->activate();
    EXPECT_EQ(after->mapTo(&host, QPoint()).x(), after_x);
    // The host carries the grid but is not placed in it, so the lookup must answer that there is
    // no cell.
    EXPECT_FALSE(testing::cell_of(*grid, host));
}

}  // namespace
}  // namespace lumarix
