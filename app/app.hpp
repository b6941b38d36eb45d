#pragma once
// App: the controller of the main window. It holds the images and settings,
// builds the window, and turns the controls' events into engine calls and the
// results back into what the window shows. Everything here runs on the
// interface thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QMainWindow>
#include <QSize>
#include <QString>

#include "app/app_settings.hpp"
#include "app/contacts_window.hpp"
#include "app/main_window_widgets.hpp"
#include "app/toolkit/one_shot_timer.hpp"
#include "app/toolkit/platform_services.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

inline constexpr QSize kInitialWindowSize{1400, 850};
inline constexpr QSize kMinimumWindowSize{1100, 650};
inline constexpr QSize kInitialPreviewBox{650, 600};

class App {
  public:
    // Builds the window on `root`. Without `services`, the real dialogs and clipboard.
    explicit App(QMainWindow& root, PlatformServices services = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The text of `key` in the current language; the key itself when missing.
    QString _t(std::string_view key) const;

    void _update_title();
    void _setup_theme();
    void _build_ui();
    // `proc_btn` is enabled exactly when both images are loaded.
    void _check_ready();
    void _clear_all();
    void _reset_defaults();
    // Follows the main window's size: the box that images are fitted into.
    void _on_window_resize();

    // Shows the JPEG quality controls for JPEG only, and offers 16 bits only for
    // the formats that take them (falling back to 8 bits otherwise).
    void _on_format_change();

    // Commands whose work lands with the loading, preview, export, language and
    // contacts features. Until then they leave everything as it is.
    void _show_contacts();
    void _toggle_language();
    void _load_src();
    void _load_tgt();
    void _on_slider_change();
    void _run_full_process();
    void _save();

    QMainWindow& root;
    std::string lang_code = "en";
    RgbImage src;
    RgbImage tgt;
    RgbImage res;
    RgbImage full_res_result;
    QSize preview_max_size = kInitialPreviewBox;
    std::optional<OneShotTimer> preview_update_timer;
    AppSettings settings;
    MainWindowWidgets widgets;
    PlatformServices services;

    // Language switching (language_switch.cpp) and the contacts window (show_contacts.cpp).
    void _rebuild_ui_texts();
    // After the services: an open contacts window uses them, so it closes first.
    OpenContactsWindow contacts_window;

  private:
    void wire_commands();
    void show_blank(QLabel& panel);

    std::unique_ptr<QObject> resize_watcher_;
};

// The fitting box for a main window of `window` size.
QSize preview_box_for(QSize window);

}  // namespace lumarix
