#pragma once
// The rows of the main window, top to bottom. Each builder makes its widgets,
// fills in the ones the controller keeps, and binds the settings it shows.
// The controller wires the commands afterwards.

#include <QFrame>
#include <QLabel>
#include <QString>

#include "app/session/app_settings.hpp"
#include "app/texts/language.hpp"
#include "app/toolkit/framed_group.hpp"
#include "app/window/main_window_widgets.hpp"

namespace lumarix {

// Exactly 40 high: title on the left, language and contacts buttons at the right.
QFrame* build_top_bar(const TextLookup& t, MainWindowWidgets& widgets);
// A one-pixel line across the window.
QFrame* build_separator();
// The reference and target groups side by side.
QFrame* build_preview_row(const TextLookup& t, MainWindowWidgets& widgets);
// The settings grid, its controls bound to `settings`.
FramedGroup* build_settings_group(const TextLookup& t, AppSettings& settings,
                                  MainWindowWidgets& widgets);
// Process and save on the left, clear and reset at the right.
QFrame* build_action_row(const TextLookup& t, MainWindowWidgets& widgets);
// Shows `status` on every saying.
QLabel* build_status_line(StatusLine& status, MainWindowWidgets& widgets);

// Object names of the widgets that the controller does not keep.
namespace part_name {
inline constexpr const char* top_bar = "top_bar";
inline constexpr const char* title_label = "title_lbl";
inline constexpr const char* contacts_button = "contacts_btn";
inline constexpr const char* separator = "separator";
inline constexpr const char* preview_frame = "preview_frame";
inline constexpr const char* reference_group = "lf";
inline constexpr const char* target_group = "rt";
inline constexpr const char* settings_group = "settings_frame";
inline constexpr const char* cores_label = "cores_lbl";
inline constexpr const char* action_row = "btns_frame";
inline constexpr const char* left_buttons = "left_btns";
inline constexpr const char* right_buttons = "right_btns";
}  // namespace part_name

}  // namespace lumarix
