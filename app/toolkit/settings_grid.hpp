#pragma once
// A grid of cells with outer margins and alignment per cell. A widget placed in
// it keeps its place while hidden: its cell stays as wide and high as when the
// widget shows, so hiding and showing it never moves its neighbours.

#include <QGridLayout>
#include <QMargins>

#include "app/toolkit/margin_box.hpp"

namespace lumarix {

struct GridCell {
    int row = 0;
    int column = 0;
    int row_span = 1;
    int column_span = 1;
};

class SettingsGrid : public QGridLayout {
  public:
    // No spacing between cells (the margins give it), no column stretches,
    // packed at the top left of its parent.
    explicit SettingsGrid(QWidget* parent = nullptr);

    // Places `widget` at `cell` with `margins` around it; `alignment` empty
    // stretches it across the cell. Returns the box that holds it.
    MarginBox* place(QWidget* widget, GridCell cell, QMargins margins, Qt::Alignment alignment);
};

}  // namespace lumarix
