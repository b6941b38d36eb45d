#pragma once
// The dark theme: the palette, and the rules that the themed controls (buttons,
// sliders, drop-downs and their pop-down lists) take from the application.

#include <QLatin1String>
#include <QString>

class QApplication;
class QPalette;

namespace lumarix {

namespace palette {
inline constexpr QLatin1String bg_main("#121212");
inline constexpr QLatin1String bg_panel("#1e1e1e");
inline constexpr QLatin1String bg_card("#252526");
inline constexpr QLatin1String border("#333333");
inline constexpr QLatin1String text("#e0e0e0");
inline constexpr QLatin1String text_muted("#888888");
inline constexpr QLatin1String accent("#0078d7");
// Colours of single widgets.
inline constexpr QLatin1String image_area("#181818");
inline constexpr QLatin1String setting_label("#cccccc");
inline constexpr QLatin1String white("#ffffff");
inline constexpr QLatin1String status_text("#666666");
inline constexpr QLatin1String structure_value("#9b59b6");
inline constexpr QLatin1String quality("#e74c3c");
// Faces of the named button styles.
inline constexpr QLatin1String success("#2ecc71");
inline constexpr QLatin1String warning("#e67e22");
inline constexpr QLatin1String danger("#7f8c8d");
inline constexpr QLatin1String reset("#3498db");
}  // namespace palette

// The rules of the themed controls, as one application style sheet.
QString theme_style_sheet();

// The colours of the controls that the style sheet leaves alone: dialogs,
// message boxes, tooltips.
QPalette dark_palette();

// A flat style whose elements take the theme's colours, the base font
// (Segoe UI 9 or its stand-in) and the rules above.
void apply_theme(QApplication& application);

}  // namespace lumarix
