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
    const Qt::Alignment in_cell = alignment ? (alignment | Qt::AlignVCenter) : Qt::Alignment{};
    auto* box = new MarginBox(widget, margins, in_cell);
    addWidget(box, cell.row, cell.column, cell.row_span, cell.column_span);
    return box;
}

std::optional<GridCell> SettingsGrid::cell_of(const QWidget* widget) const {
    for (int i = 0; i < count(); ++i) {
        const auto* box = qobject_cast<const QWidget*>(itemAt(i)->widget());
        const auto* margin_box = dynamic_cast<const MarginBox*>(box);
        if (box == widget || (margin_box && margin_box->content() == widget)) {
            GridCell cell;
            getItemPosition(i, &cell.row, &cell.column, &cell.row_span, &cell.column_span);
            return cell;
        }
    }
    return std::nullopt;
}

}  // namespace lumarix
