/*
 * Tells the theme which style to use through a dynamic property, set at construction or later.
 */
#include "app/toolkit/themed_button.hpp"

#include <QStyle>
#include <QVariant>

namespace lumarix {

ThemedButton::ThemedButton(const QString& text, const QString& style_name, QWidget* parent)
    : QPushButton(text, parent) {
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
    set_style_name(style_name);
}

void ThemedButton::set_style_name(const QString& style_name) {
    setProperty(kButtonStyleProperty, style_name);
    // Qt does not match style rules again when a property changes, so the button is polished
    // afresh.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

}  // namespace lumarix
