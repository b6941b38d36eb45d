#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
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

// A point of the button's face away from its text.
QPoint face_point(const QWidget& button) {
    return {3, button.height() / 2};
}

// Moves the pointer onto the button or away to the window's corner, as a user would.
QColor face_of(QWidget& button, bool hovered) {
    if (hovered) {
        QTest::mouseMove(&button, button.rect().center());
    } else {
        QTest::mouseMove(button.window(), QPoint(1, 1));
    }
    QCoreApplication::processEvents();
    return rendered_pixel(button, face_point(button));
}

TEST(Theme, NamedButtonStylesHaveTheirFacesAndWhiteText) {
    ShownApp shown;
    MainWindowWidgets& w = shown.widgets;
    auto* contacts = shown.window->findChild<ThemedButton*>("contacts_btn");
    ASSERT_NE(contacts, nullptr);
    struct Case {
        ThemedButton* button;
        const char* style;
        const char* face;
        const char* text;
    };
    w.proc_btn->setEnabled(true);
    w.save_btn->setEnabled(true);
    const Case cases[] = {
        {w.proc_btn, "Success", "#2ecc71", "#ffffff"},
        {w.save_btn, "Warning", "#e67e22", "#ffffff"},
        {w.clear_btn, "Danger", "#7f8c8d", "#ffffff"},
        {w.reset_btn, "Reset", "#3498db", "#ffffff"},
        {w.lang_btn, "", "#252526", "#e0e0e0"},
        {contacts, "", "#252526", "#e0e0e0"},
        {w.btn_load_src, "", "#252526", "#e0e0e0"},
        {w.btn_load_tgt, "", "#252526", "#e0e0e0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        EXPECT_EQ(c.button->style_name(), QString::fromLatin1(c.style));
        EXPECT_EQ(face_of(*c.button, false), QColor(c.face));
        EXPECT_EQ(c.button->palette().color(QPalette::ButtonText), QColor(c.text));
        const QFont font = c.button->font();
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
        const QColor before = face_of(*button, false);
        EXPECT_EQ(face_of(*button, true), QColor("#0078d7"));
        EXPECT_TRUE(button->underMouse());
        EXPECT_EQ(face_of(*button, false), before);  // back when the pointer leaves
    }
}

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
    face_of(language, false);
    EXPECT_EQ(white_pixels(language), 0);  // #e0e0e0 text at rest
    face_of(language, true);
    EXPECT_GT(white_pixels(language), 5);
}

TEST(Theme, DisabledButtonsDoNotLightUp) {
    ShownApp shown;
    ThemedButton& process = *shown.widgets.proc_btn;
    ASSERT_FALSE(process.isEnabled());
    const QColor disabled = face_of(process, false);
    EXPECT_NE(disabled, QColor("#2ecc71"));
    EXPECT_EQ(face_of(process, true), disabled);
}

TEST(Theme, DropDownsAndSlidersTakeThePaletteColours) {
    ShownApp shown;
    MainWindowWidgets& w = shown.widgets;
    for (ChoiceBox* box : {w.cs_combo, w.format_combo, w.bit_combo}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->isEditable());
        EXPECT_EQ(rendered_pixel(*box, {box->width() / 2, 2}), QColor("#252526"));
        EXPECT_EQ(rendered_pixel(*box, {0, box->height() / 2}), QColor("#333333"));
        EXPECT_EQ(box->font().pointSize(), 10);
        EXPECT_EQ(box->palette().color(QPalette::HighlightedText), QColor("#ffffff"));
        EXPECT_EQ(box->palette().color(QPalette::Highlight), QColor("#0078d7"));
        box->view()->ensurePolished();
        EXPECT_EQ(box->view()->palette().color(QPalette::Base), QColor("#252526"));
        EXPECT_EQ(box->view()->palette().color(QPalette::Text), QColor("#e0e0e0"));
        EXPECT_EQ(box->view()->font().pointSize(), 10);
    }
    for (ValueSlider* slider : {w.grain_slider, w.structure_slider, w.quality_scale}) {
        SCOPED_TRACE(slider->objectName().toStdString());
        EXPECT_EQ(rendered_pixel(*slider, {slider->width() - 1, 0}), QColor("#121212"));
    }
}

TEST(Theme, BaseFontIsSegoeUiNineWithAnInstalledStandIn) {
    ShownApp shown;
    const QFont base = QApplication::font();
    EXPECT_EQ(base.families().value(0), QStringLiteral("Segoe UI"));
    EXPECT_EQ(base.pointSize(), 9);
    EXPECT_GE(base.families().size(), 2);
    const QString resolved = QFontInfo(base).family();
    EXPECT_TRUE(ui_font_families().contains(resolved)) << resolved.toStdString();
}

TEST(Theme, AColourEmojiFontIsInstalledForTheMarks) {
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")));
    const QFontMetrics emoji(QFont(QStringLiteral("Noto Color Emoji")));
    for (char32_t mark : {0x1F4E7, 0x2705, 0x1F5D1, 0x1F504, 0x1F1EC}) {
        EXPECT_TRUE(emoji.inFontUcs4(mark)) << std::hex << static_cast<unsigned>(mark);
    }
}

}  // namespace
}  // namespace lumarix

namespace lumarix {
namespace {

TEST(Theme, DialogsAndMessageBoxesAreDarkToo) {
    testing::ShownApp shown;  // applies the theme
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("it broke"));
    box.ensurePolished();
    const QColor window = box.palette().color(QPalette::Window);
    EXPECT_EQ(window, QColor("#1e1e1e"));
    EXPECT_EQ(box.palette().color(QPalette::WindowText), QColor("#e0e0e0"));
    EXPECT_EQ(testing::rendered_pixel(box, {2, 2}), window);
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipBase), QColor("#252526"));
}

}  // namespace
}  // namespace lumarix
