#pragma once
// Outer space around a widget: the widget sits inside a transparent box whose
// layout keeps the given margins and places the widget with the given alignment
// (none: the widget is stretched over the box).

#include <QMargins>
#include <QWidget>

namespace lumarix {

class MarginBox : public QWidget {
  public:
    MarginBox(QWidget* content, QMargins margins, Qt::Alignment alignment = {});
};

// Margins written the usual way: x on the left and right, y above and below.
inline QMargins margins_xy(int x, int y) {
    return QMargins(x, y, x, y);
}
// Left, right, top, bottom.
inline QMargins margins_lrtb(int left, int right, int top, int bottom) {
    return QMargins(left, top, right, bottom);
}

}  // namespace lumarix
