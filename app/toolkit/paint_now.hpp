#pragma once
// Painting a widget at once, without running the event loop: for a line that
// must be seen before the interface thread goes on with long work, while input
// that arrives meanwhile waits for that work to end.

#include <QWidget>

namespace lumarix {

// Applies the layout changes that `widget`'s new contents asked for (so a longer
// text gets the room it needs) and paints the window where the widget was and
// where it is now, before returning. No event is handled: a click waiting to be
// delivered stays waiting. Does nothing for a widget that is not shown.
void paint_now(QWidget& widget);

}  // namespace lumarix
