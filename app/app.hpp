#pragma once
// App: the controller of the main window. It builds the window over a model it
// is given (AppModel: the language, the images, the settings, the status line)
// and wires the controls to the classes that own each concern: the two panels
// (ImagePanels), when a preview is computed (PreviewSchedule) and what it reuses
// (PreviewPreparation), the runs in the background (FullRuns) and saving
// (SaveFlow). Its handlers translate a command into calls of these and show the
// outcome; everything here runs on the interface thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QKeySequence>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include "app/app_model.hpp"
#include "app/session/full_runs.hpp"
#include "app/session/image_loading.hpp"
#include "app/session/look_files.hpp"
#include "app/session/preview_preparation.hpp"
#include "app/session/preview_schedule.hpp"
#include "app/session/save_flow.hpp"
#include "app/toolkit/file_drop.hpp"
#include "app/toolkit/platform_services.hpp"
#include "app/window/contacts_window.hpp"
#include "app/window/image_panels.hpp"
#include "app/window/main_window_widgets.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

inline constexpr QSize kInitialWindowSize{1400, 850};
// The window is never smaller than this, nor than its layout needs for every
// label to show whole.
inline constexpr QSize kMinimumWindowSize{1100, 650};

class App {
  public:
    // Builds the window on `root` over `model`, which must outlive the App.
    // Without `services`, the real dialogs and clipboard; without `full_run`, the
    // full-resolution pipeline.
    App(QMainWindow& root, AppModel& model, PlatformServices services = {}, RunWork full_run = {});
    // Asks the runs in progress to stop and waits for them; none is shown.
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

    // Loading and display. A load from a path (dropped, or given on the command
    // line) takes the same way as one from the open dialog; false when the file
    // could not be decoded, which changes nothing but the status line.
    void _load_src();
    void _load_tgt();
    bool load_src_from(const QString& path);
    bool load_tgt_from(const QString& path);
    // The files named on the command line, reference first. When one cannot be
    // decoded, the status line ends on why.
    void open_files(const QString& reference, const QString& target);
    void _show(const RgbImage& image, QLabel& panel);

    // Looks (app_looks.cpp). Save Look writes the look of the reference held
    // (its statistics for every method, the profile and the settings shown), as
    // lumarix-match --save-look writes it. Load Look puts a look in the
    // reference's place: the previews and full runs use its statistics, its
    // settings go to the controls, and the reference panel shows its colours.
    // A file that is no look changes nothing but the status line.
    void _save_look();
    void _load_look();
    bool load_look_from(const QString& path);

    // The preview and full runs. A change of any setting that changes the result
    // (either image, the profile, a strength, the edges) schedules a preview and
    // leaves a held full result out of date.
    void _on_slider_change();
    void _update_preview();
    void _run_full_process();
    void _on_full_done(const RunTicket& run, RgbImage result);
    void _on_err(const FailureReport& report);

    // Shows the JPEG quality controls for JPEG only, and offers 16 bits only for
    // the formats that take them (falling back to 8 bits otherwise).
    void _on_format_change();
    // A profile chosen: the images whose files carry a profile are read into it
    // afresh, and a format that cannot carry it is warned of.
    void _on_profile_change();
    // Writes the full-resolution result of the images and settings shown: at once
    // when the full result held was made from them; otherwise after asking where,
    // once a full run of them (the one going on, or one started as Process starts
    // it) has finished. A change made meanwhile leaves that result out of date:
    // then nothing is written and the status line says so.
    void _save();

    // The contacts window, and switching between English and Russian.
    void _show_contacts();
    void _toggle_language();
    void _rebuild_ui_texts();

    // Whether a preview is scheduled and not yet computed.
    bool preview_pending() const { return previews_.pending(); }
    // Runs whose notice has not been handled yet.
    std::size_t runs_in_progress() const { return runs_.in_progress(); }
    // Whether a save waits for its full run.
    bool save_waiting() const { return pending_save_.has_value(); }

  private:
    Language& language() { return model_.language; }
    ImageSession& images() { return model_.images; }
    AppSettings& settings() { return model_.settings; }
    // Puts the text of `key` in the current language on the status line, filled
    // with `values`.
    void say(std::string key, QStringList values = {});
    // Paints the status line as it reads now, before long work on this thread.
    // It runs no event loop: a click that arrives meanwhile waits for the work
    // to end instead of changing the images under it.
    void paint_status();
    // Never smaller than kMinimumWindowSize, nor than the rows need for every text
    // of the current language to show whole.
    void update_minimum_size();
    void wire_commands();
    // Drops, holding to compare and shortcuts (app_gestures.cpp).
    void wire_gestures();
    void label_gestures();
    // The save button's tooltip: its shortcut and which image a save writes now.
    void label_save();
    // The statistics region of the reference (or the target) under a rectangle
    // dragged on its panel; a rectangle that misses the picture chooses nothing.
    void choose_region(bool reference, QRect on_panel);
    // Back to the whole image's statistics, for the regions named.
    void clear_regions(bool reference, bool target);
    // Each panel draws its image's region.
    void mark_regions();
    void take_drop(const DropContent& content, bool reference);
    // The image at `path`, decoded; nothing when it cannot be, and the status
    // line then says why.
    std::optional<LoadedImage> decode_or_say_why(const QString& path);
    // After a change of the working profile: reads again each image whose file
    // carries a profile, so that it is converted into the new one. False when a
    // file could not be read again; the status line then says why.
    bool reread_in_profile();
    // Reads the images again when the working profile is not the one they were read in.
    void bring_images_to_profile();
    // The status line says so when the chosen format cannot carry the working profile.
    void warn_if_profile_lost();
    void handle_run_notice(RunNotice notice);
    RunTicket start_full_run();
    // The status of a full run, "Full processing on N cores...".
    void say_full_run();
    // The target panel shows the full result when it is current for the settings
    // shown, else the preview, else the target as loaded.
    void show_target_result();
    // Save is enabled once a result of the images loaded was shown, while no save
    // waits for its run.
    void update_save_button();
    void write_save(const RgbImage& image, const SaveTarget& target);
    // After the notice of `run`: writes the waiting save when the full result now
    // held is the one it waits for; ends it unwritten when `run` was its run and
    // brought no such result (`failure_shown`: the run's failure already said why).
    void settle_pending_save(const RunTicket& run, bool failure_shown);
    // The captions under the panels: the files' names and sizes, and what the
    // target panel shows (the target as loaded, the preview or the full result)
    // and whether a full result held is out of date.
    void label_panels();
    // While a look stands for the reference, its statistics hold only for its
    // profile: the profile control shows that one and is disabled.
    void hold_look_profile();
    // Takes a look read from its file in the reference's place, or says why not.
    bool take_look(LookLoadOutcome outcome);

    QMainWindow& root_;
    AppModel& model_;
    PlatformServices services_;
    MainWindowWidgets widgets;           // filled in by _build_ui
    std::optional<ImagePanels> panels_;  // made with the panels, in _build_ui
    std::vector<std::pair<ThemedButton*, QKeySequence>> shortcut_keys_;
    PreviewSchedule previews_;
    // A result of the images loaded has been shown since they were loaded, and the
    // latest preview did not fail.
    bool save_allowed_ = false;
    struct PendingSave {
        SaveTarget target;
        ResultOrigin wanted;    // the images and settings shown when Save was pressed
        std::uint64_t run = 0;  // the run it waits for
    };
    std::optional<PendingSave> pending_save_;
    // The working profile that the images held were read in.
    Profile images_read_in_ = Profile::sRGB;
    // The run started last, until its notice is handled.
    std::optional<RunTicket> newest_run_;
    enum class TargetShown { nothing, loaded, preview, full };
    TargetShown target_shown_ = TargetShown::nothing;
    PreviewPreparation preview_preparation_;
    SaveFlow save_flow_;
    LookFiles look_files_;
    // After the services: an open contacts window uses them, so it closes first.
    OpenContactsWindow contacts_window_;
    // Last, so that it goes first: no run outlives the state its notice reaches.
    FullRuns runs_;
};

}  // namespace lumarix
