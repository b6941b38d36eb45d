/*
 * Draws a group box from a style sheet filled with the theme's colours. Highlighting replaces the
 * whole sheet with one that differs only in the border colour.
 */
#include "app/toolkit/framed_group.hpp"

#include "app/toolkit/fonts.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

namespace {
// Qt style sheets write the :: of a namespaced class as --. The top margin holds the title, whose
// panel-coloured background covers the border behind it.
QString group_style(QLatin1String border) {
    return QStringLiteral(
               "lumarix--FramedGroup { background-color: %1; color: %2;"
               " border: 1px solid %3; margin-top: 9px; padding-top: 10px; }"
               " lumarix--FramedGroup::title { subcontrol-origin: margin;"
               " subcontrol-position: top left; left: 10px; padding: 0 4px;"
               " color: %2; background-color: %1; }")
        .arg(palette::bg_panel, palette::text_muted, border);
}
}  // namespace

FramedGroup::FramedGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    setFlat(false);
    setFont(ui_font(10, true));
    setStyleSheet(group_style(palette::border));
}

void FramedGroup::set_highlighted(bool highlighted) {
    setStyleSheet(group_style(highlighted ? palette::accent : palette::border));
}

}  // namespace lumarix
