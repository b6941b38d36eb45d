#pragma once
// A framed group: a panel with a one-pixel border and a title on it that can be
// set again at any time (QGroupBox::setTitle).

#include <QGroupBox>

namespace lumarix {

class FramedGroup : public QGroupBox {
    Q_OBJECT

  public:
    explicit FramedGroup(const QString& title, QWidget* parent = nullptr);

    void set_title(const QString& title) { setTitle(title); }
    // Draws the border in the accent colour, as a place that takes what is held over it.
    void set_highlighted(bool highlighted);
};

}  // namespace lumarix
