/*
 * Gives the application its dark look in two layers: a palette on the Fusion style, and on top of
 * it a style sheet for the themed controls. The sheet is one string in which order counts, with
 * general rules before those of a named style or a state. apply_theme installs both layers and the
 * default font, and needs a QApplication that already exists.
 */
#include "app/window/theme.hpp"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "app/toolkit/fonts.hpp"

namespace lumarix {

namespace {

// One named button style: its face, and a dimmed face while disabled.
QString named_button_rules(const char* name, QLatin1String face) {
    // The face goes into the sheet as it is written, but rgba() wants numbers, so it is parsed
    // too: #336699 would give 51, 102 and 153. The braces matter, as parentheses would declare a
    // function here.
    const QColor c{QString(face)};
    // In a selector, two hyphens stand for the :: of a namespace, and buttonStyle is matched
    // against the Qt property of that name. The first arg call fills %1 to %3 at once; each later
    // one fills the lowest number left, so red, green and blue must stay in this order.
    return QStringLiteral(
               "lumarix--ThemedButton[buttonStyle=\"%1\"] { background-color: %2; color: %3; }\n"
               "lumarix--ThemedButton[buttonStyle=\"%1\"]:disabled {"
               " background-color: rgba(%4, %5, %6, 0.35); color: rgba(255, 255, 255, 0.45); }\n")
        .arg(QLatin1String(name), face, palette::white)
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

}  // namespace

// Rules of equal weight are settled by their order: the pressed rule follows the hover rule
// because a button pressed under the mouse matches both. Font sizes set here take precedence over
// setFont on the same control. The slider's handle has margins of -5px on a groove 6px high, so it
// stands out 5 above and below and is 16 high.
QString theme_style_sheet() {
    QString sheet;
    // Base of every themed control.
    sheet += QStringLiteral(
                 "lumarix--ThemedButton, lumarix--ValueSlider, lumarix--ChoiceBox {"
                 " background-color: %1; color: %2; }\n")
                 .arg(palette::bg_main, palette::text);
    // Buttons: the default style, then the named styles that derive from it.
    sheet += QStringLiteral(
                 "lumarix--ThemedButton { background-color: %1; color: %2; border: 0px;"
                 " padding: 6px; outline: 0px; font-size: 10pt; font-weight: bold; }\n"
                 "lumarix--ThemedButton:disabled { background-color: %3; color: #6a6a6a; }\n")
                 .arg(palette::bg_card, palette::text, QLatin1String("#1c1c1d"));
    // A property match weighs as much as a state, so on a disabled button the named face, coming
    // later, beats the default style's disabled rule. That is why each named style brings a
    // disabled rule of its own.
    sheet += named_button_rules("Success", palette::success);
    sheet += named_button_rules("Warning", palette::warning);
    sheet += named_button_rules("Danger", palette::danger);
    sheet += named_button_rules("Reset", palette::reset);
    // Hover and press come last and are more specific: they win over every style.
    sheet +=
        QStringLiteral(
            "lumarix--ThemedButton:hover:enabled { background-color: %1; color: %2; }\n"
            "lumarix--ThemedButton:pressed:enabled { background-color: #005a9e; color: %2; }\n")
            .arg(palette::accent, palette::white);
    // Sliders.
    sheet += QStringLiteral(
                 "lumarix--ValueSlider { background-color: %1; min-height: 22px; }\n"
                 "lumarix--ValueSlider::groove:horizontal { background-color: %2; height: 6px;"
                 " border: none; }\n"
                 "lumarix--ValueSlider::handle:horizontal { background-color: %3; width: 12px;"
                 " margin: -5px 0px; border: none; }\n"
                 "lumarix--ValueSlider::handle:horizontal:hover { background-color: %4; }\n")
                 .arg(palette::bg_main, palette::border, palette::text, palette::accent);
    // Drop-downs, always read-only, and their pop-down lists.
    sheet +=
        QStringLiteral(
            "lumarix--ChoiceBox { background-color: %1; color: %2; border: 1px solid %3;"
            " padding: 3px 6px; font-size: 10pt; selection-background-color: %4;"
            " selection-color: %5; combobox-popup: 0; }\n"
            "lumarix--ChoiceBox::drop-down { subcontrol-origin: padding;"
            " subcontrol-position: center right; width: 16px; border: none;"
            " background-color: %1; }\n"
            // ChoiceBox draws its own arrow in the text colour.
            "lumarix--ChoiceBox::down-arrow { image: none; width: 0px; height: 0px; }\n"
            "lumarix--ChoiceBox QAbstractItemView { background-color: %1; color: %2;"
            " border: 1px solid %3; outline: 0px; font-size: 10pt;"
            " selection-background-color: %4; selection-color: %5; }\n")
            .arg(palette::bg_card, palette::text, palette::border, palette::accent, palette::white);
    return sheet;
}

QPalette dark_palette() {
    QPalette p;
    // The palette constants are Latin-1 strings, so each is made a QString before QColor parses
    // it.
    const QColor panel{QString(palette::bg_panel)}, card{QString(palette::bg_card)};
    const QColor text{QString(palette::text)}, muted{QString(palette::text_muted)};
    p.setColor(QPalette::Window, panel);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, card);
    p.setColor(QPalette::AlternateBase, panel);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, card);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(QString(palette::white)));
    p.setColor(QPalette::Highlight, QColor(QString(palette::accent)));
    p.setColor(QPalette::HighlightedText, QColor(QString(palette::white)));
    p.setColor(QPalette::ToolTipBase, card);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Link, QColor(QString(palette::reset)));
    // A setColor call without a group writes the active, inactive and disabled colours together.
    // This loop has to come after those calls, or its grey would be overwritten. The grey is the
    // one that the style sheet gives the text of a disabled default button.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0x6a, 0x6a, 0x6a));
    }
    return p;
}

void apply_theme(QApplication& application) {
    // The style comes before the palette, because a change of style can reset the application's
    // colours. A null result means that Fusion is not available, and the current style then stays;
    // otherwise the application takes ownership of the new one.
    if (QStyle* flat = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(flat);
    }
    // Dialogs, message boxes and tooltips, which the style sheet does not reach.
    QApplication::setPalette(dark_palette());
    // This is the default for widgets that are given no font by setFont or by the style sheet.
    application.setFont(ui_font(9));
    application.setStyleSheet(theme_style_sheet());
}

}  // namespace lumarix
