/*
 * These tests build the whole main window through ShownApp, which applies the theme, and compare
 * drawn pixels, palette entries and fonts with the constants in the palette namespace. Button
 * faces are sampled through face_of, which places the pointer, lets Qt deliver the resulting
 * events and then grabs the widget, so the hover state must be set before each reading. Each test
 * makes its own window, so buttons enabled or hovered in one do not carry over to the next.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include "app/toolkit/fonts.hpp"
#include "app/window/theme.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

using testing::rendered_pixel;
using testing::ShownApp;

QColor colour(QLatin1String name) {
    return QColor(QString(name));
}

// The expectations below are the theme's own palette entries: these tests check that its rules
// reach the widgets as they are drawn, hovered, disabled and polished, not which colours it picks.

// A point of the button's face away from its text.
QPoint face_point(const QWidget& button) {
    // For a button 30 pixels high this is (3, 15): just inside the left edge, at half height.
    return {3, button.height() / 2};
}

// Moves the pointer onto the button or away to the window's corner, as a user would.
QColor face_of(QWidget& button, bool hovered) {
    if (hovered) {
        QTest::mouseMove(&button, button.rect().center());
    } else {
        QTest::mouseMove(button.window(), QPoint(1, 1));
    }
    // The enter, leave and repaint events have to be handled before the grab, or the pixel would
    // still show the previous hover state.
    QCoreApplication::processEvents();
    return rendered_pixel(button, face_point(button));
}

TEST(Theme, EachButtonIsDrawnInItsStyleWithTheButtonFont) {
    ShownApp shown;
    MainWindowWidgets& w = shown.widgets;
    // This button is not among the collected widgets, so it is looked up by object name; the
    // assertion stops the test before the table dereferences it.
    auto* contacts = shown.window->findChild<ThemedButton*>("contacts_btn");
    ASSERT_NE(contacts, nullptr);
    struct Case {
        ThemedButton* button;
        const char* style;
        QLatin1String face;
        QLatin1String text;
    };
    // The table lists the colours of enabled buttons, and proc_btn starts out disabled, so both
    // are switched on by hand without loading images.
    w.proc_btn->setEnabled(true);
    w.save_btn->setEnabled(true);
    const Case cases[] = {
        {w.proc_btn, "Success", palette::success, palette::white},
        {w.save_btn, "Warning", palette::warning, palette::white},
        {w.clear_btn, "Danger", palette::danger, palette::white},
        {w.reset_btn, "Reset", palette::reset, palette::white},
        {w.lang_btn, "", palette::bg_card, palette::text},
        {contacts, "", palette::bg_card, palette::text},
        {w.btn_load_src, "", palette::bg_card, palette::text},
        {w.btn_load_tgt, "", palette::bg_card, palette::text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->property(kButtonStyleProperty).toString(),
                  QString::fromLatin1(c.style));
        // The pointer is moved away first, because a hovered button would show the accent colour
        // instead of its style's own face.
        EXPECT_EQ(face_of(*c.button, false), colour(c.face));
        EXPECT_EQ(c.button->palette().color(QPalette::ButtonText), colour(c.text));
        const QFont font = c.button->font();
        // value(0) yields a default string when the family list is empty, so a missing font fails
        // the comparison instead of indexing out of range.
        EXPECT_EQ(font.families().value(0), QStringLiteral("Segoe UI"));
        EXPECT_EQ(font.pointSize(), 10);
        EXPECT_TRUE(font.bold());
    }
}

TEST(Theme, EveryEnabledButtonTurnsAccentWithWhiteTextUnderThePointer) {
    ShownApp shown;
    MainWindowWidgets& w = shown.widgets;
    w.proc_btn->setEnabled(true);
    w.save_btn->setEnabled(true);
    for (ThemedButton* button : {w.proc_btn, w.save_btn, w.clear_btn, w.reset_btn, w.lang_btn}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The resting colour is read from the button itself, so the last check proves a return to
        // the same face whichever style the button has.
        const QColor before = face_of(*button, false);
        EXPECT_EQ(face_of(*button, true), colour(palette::accent));
        // Confirms that Qt really sees the pointer on the button, so the accent face comes from
        // hovering.
        EXPECT_TRUE(button->underMouse());
        EXPECT_EQ(face_of(*button, false), before);  // back when the pointer leaves
    }
}

// Counts pure white pixels in a grab of the widget. Setting the alpha bits makes only red, green
// and blue matter: 0x80ffffff becomes 0xffffffff and counts, while 0xfffefefe does not, so
// softened glyph edges are left out.
int white_pixels(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) | 0xff000000u) == 0xffffffffu;
    }
    return count;
}

TEST(Theme, HoveredDefaultButtonWritesItsTextInWhite) {
    ShownApp shown;
    ThemedButton& language = *shown.widgets.lang_btn;
    // Called only to move the pointer away and process the events; the returned colour is not
    // needed.
    face_of(language, false);
    EXPECT_EQ(white_pixels(language), 0);  // text colour at rest
    face_of(language, true);
    // The count was zero at rest, so these pixels can only come from the hovered drawing; a low
    // threshold is enough because blended edge pixels are not counted.
    EXPECT_GT(white_pixels(language), 5);
}

TEST(Theme, DisabledButtonsDoNotLightUp) {
    ShownApp shown;
    ThemedButton& process = *shown.widgets.proc_btn;
    // The test relies on the process button being disabled while no images are loaded; an enabled
    // one would rightly change under the pointer.
    ASSERT_FALSE(process.isEnabled());
    const QColor disabled = face_of(process, false);
    // The disabled colour itself is not pinned, only that it differs from the enabled face and
    // stays the same under the pointer.
    EXPECT_NE(disabled, colour(palette::success));
    EXPECT_EQ(face_of(process, true), disabled);
}

TEST(Theme, DropDownsAndSlidersTakeThePaletteColours) {
    ShownApp shown;
    MainWindowWidgets& w = shown.widgets;
    for (ChoiceBox* box : {w.cs_combo, w.format_combo, w.bit_combo}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->isEditable());
        // For a box of 120 by 24 this reads (60, 2), inside the top edge, for the background; the
        // next line reads (0, 12), on the left edge itself, for the border.
        EXPECT_EQ(rendered_pixel(*box, {box->width() / 2, 2}), colour(palette::bg_card));
        EXPECT_EQ(rendered_pixel(*box, {0, box->height() / 2}), colour(palette::border));
        EXPECT_EQ(box->font().pointSize(), 10);
        EXPECT_EQ(box->palette().color(QPalette::HighlightedText), colour(palette::white));
        EXPECT_EQ(box->palette().color(QPalette::Highlight), colour(palette::accent));
        // The popup list has not been opened, and Qt puts off polishing a widget until it is first
        // shown, so its palette and font would not yet be final.
        box->view()->ensurePolished();
        EXPECT_EQ(box->view()->palette().color(QPalette::Base), colour(palette::bg_card));
        EXPECT_EQ(box->view()->palette().color(QPalette::Text), colour(palette::text));
        EXPECT_EQ(box->view()->font().pointSize(), 10);
    }
    for (ValueSlider* slider : {w.grain_slider, w.structure_slider, w.quality_scale}) {
        SCOPED_TRACE(slider->objectName().toStdString());
        // The top right corner lies in the last column, width - 1, where the slider's background
        // shows.
        EXPECT_EQ(rendered_pixel(*slider, {slider->width() - 1, 0}), colour(palette::bg_main));
    }
}

TEST(Theme, TheApplicationTakesTheInterfaceFontAtNinePoints) {
    ShownApp shown;
    // The font is read from the application, not from a widget, so it is the default that new
    // widgets start from.
    const QFont base = QApplication::font();
    EXPECT_EQ(base.families(), ui_font_families());
    EXPECT_EQ(base.pointSize(), 9);
}

TEST(Theme, DialogsAndMessageBoxesAreDarkToo) {
    ShownApp shown;  // applies the theme
    // The box has no parent, so its dark colours can only come from application-wide settings, not
    // from the main window.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("it broke"));
    // The box is never shown, so it has to be polished explicitly before its palette is read.
    box.ensurePolished();
    const QColor window = box.palette().color(QPalette::Window);
    EXPECT_EQ(window, colour(palette::bg_panel));
    EXPECT_EQ(box.palette().color(QPalette::WindowText), colour(palette::text));
    EXPECT_EQ(rendered_pixel(box, {2, 2}), window);
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipBase), colour(palette::bg_card));
}

}  // namespace
}  // namespace lumarix
