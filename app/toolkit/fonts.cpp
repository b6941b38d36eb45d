/*
 * Builds interface fonts from a family list that Qt tries in order, the emoji font last.
 */
#include "app/toolkit/fonts.hpp"

namespace lumarix {

QStringList ui_font_families() {
    return {kUiFontFamily, "Noto Sans", "DejaVu Sans", "Noto Color Emoji"};
}

QFont ui_font(int points, bool bold) {
    QFont font;
    font.setFamilies(ui_font_families());
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

}  // namespace lumarix
