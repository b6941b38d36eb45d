#include "app/toolkit/plain_style.hpp"

namespace lumarix {

// Styles one widget by an object-name rule: name "bar" and background "#222" give "#bar {
// background-color: #222; border: none; }", with a colour added when text is not empty.
void paint_plain(QWidget& widget, const QString& name, const QString& background,
                 const QString& text) {
    widget.setObjectName(name);
    QString rule =
        QStringLiteral("#%1 { background-color: %2; border: none;").arg(name, background);
    if (!text.isEmpty()) rule += QStringLiteral(" color: %1;").arg(text);
    rule += QStringLiteral(" }");
    widget.setStyleSheet(rule);
}

}  // namespace lumarix
