#pragma once
// Colours of plain widgets (frames and labels), set on each widget by itself.
// The rule names the widget's object name, so it never reaches its children.

#include <QString>
#include <QWidget>

namespace lumarix {

// Gives `widget` the object name `name` and paints it `background` with text in
// `text` (empty: left to the widget's palette).
void paint_plain(QWidget& widget, const QString& name, const QString& background,
                 const QString& text = {});

}  // namespace lumarix
