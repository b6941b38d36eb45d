#pragma once
// The mouse on an image panel, as in an image editor: dragging with the left
// button draws a rectangle (the statistics region chosen on that panel), a press
// of the left button that does not move is a press and a release (holding it
// compares, on the target panel), and a click of the right button clears. A press
// that pans or moves the split view's divider is the panel's own.

#include <functional>

#include <QObject>
#include <QPoint>
#include <QRect>

#include "app/window/image_panel.hpp"

namespace lumarix {

// The rectangle with corners `a` and `b`, both in it, whichever way it was drawn.
QRect rect_between(QPoint a, QPoint b);

struct RegionGestures {
    std::function<void()> pressed;   // the left button went down
    std::function<void()> released;  // it came up, or the press became a drag
    // The rectangle dragged over the picture, in the panel's coordinates, once the
    // button comes up.
    std::function<void(QRect)> dragged;
    std::function<void()> cleared;  // the right button was pressed
};

class RegionPicker : public QObject {
  public:
    // Watches `panel` (and is owned by it). A drag begins once the mouse has moved
    // the toolkit's drag distance with the button down over a picture.
    RegionPicker(ImagePanel& panel, RegionGestures gestures);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ImagePanel& panel_;
    RegionGestures gestures_;
    bool down_ = false;
    bool dragging_ = false;
    QPoint start_;
};

}  // namespace lumarix
