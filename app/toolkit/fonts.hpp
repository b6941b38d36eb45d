#pragma once
// The interface's one font family, with the close sans-serifs that stand in for
// it where it is not installed, and the colour emoji font for the marks.

#include <QFont>
#include <QStringList>

namespace lumarix {

inline constexpr const char* kUiFontFamily = "Segoe UI";

// "Segoe UI" first, then its stand-ins, in order of preference.
QStringList ui_font_families();

// The interface font at `points` points, regular or bold.
QFont ui_font(int points, bool bold = false);

}  // namespace lumarix
