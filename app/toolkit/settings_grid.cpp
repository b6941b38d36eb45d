/*
 * Places each widget inside a box that carries its margins and alignment, so the grid itself needs
 * no spacing.
 */
#include "app/toolkit/settings_grid.hpp"

namespace lumarix {

SettingsGrid::SettingsGrid(QWidget* parent) : QGridLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setHorizontalSpacing(0);
    setVerticalSpacing(0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

MarginBox* SettingsGrid::place(QWidget* widget, GridCell cell, QMargins margins,
                               Qt::Alignment alignment) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    // A horizontal alignment is centred vertically too; an empty one must stay empty, or the
    // widget would no longer stretch.
    const Qt::Alignment in_cell = alignment ? (alignment | Qt::AlignVCenter) : Qt::Alignment{};
    auto* box = new MarginBox(widget, margins, in_cell);
    addWidget(box, cell.row, cell.column, cell.row_span, cell.column_span);
    return box;
}

}  // namespace lumarix
