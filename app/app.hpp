#pragma once
// App: the controller of the main window. It builds the window over a model it
// is given (AppModel: the language, the images, the settings, the status line)
// and wires the controls to the classes that own each concern: the two panels
// (ImagePanels), when a preview is computed (PreviewSchedule) and what it reuses
// (PreviewPreparation), the runs in the background (FullRuns) and saving
// (SaveFlow), and decoding and writing files in the background (BackgroundJobs),
// each shown on the progress strip while it runs. Its handlers translate a
// command into calls of these and show the outcome; everything here runs on the
// interface thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QKeySequence>
#include <QMainWindow>
#include <QSize>
#include <QString>

#include "app/app_model.hpp"
#include "app/session/background_jobs.hpp"
#include "app/session/background_release.hpp"
#include "app/session/full_runs.hpp"
#include "app/session/image_loading.hpp"
#include "app/session/look_files.hpp"
#include "app/session/preview_preparation.hpp"
#include "app/session/preview_schedule.hpp"
#include "app/session/remembered_places.hpp"
#include "app/session/save_flow.hpp"
#include "app/toolkit/file_drop.hpp"
#include "app/toolkit/platform_services.hpp"
#include "app/window/contacts_window.hpp"
#include "app/window/image_panels.hpp"
#include "app/window/main_window_widgets.hpp"
#include "app/window/progress_strip.hpp"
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
    // Empties both images and results; loads under way are dropped. With a full
    // result no save has written, asks first (Save, Discard or Cancel).
    void _clear_all();
    void _reset_defaults();

    // Loading and display. A load from a path (dropped, or given on the command
    // line) takes the same way as one from the open dialog. The file is decoded in
    // the background; its image is shown when it arrives, unless a later load of
    // the same side, Clear All or Cancel came first. A file that could not be
    // decoded changes nothing but the status line. `then`, when given, is told
    // whether the load was shown (not for a load that was overtaken).
    void _load_src();
    void _load_tgt();
    void load_src_from(const QString& path, std::function<void(bool)> then = {});
    void load_tgt_from(const QString& path, std::function<void(bool)> then = {});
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
    // leaves a held full result out of date. A newly loaded image has its preview
    // at once: no further change is to be waited for.
    void _on_slider_change();
    void _on_image_loaded();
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
    // Loads and saves whose outcome has not been handled yet.
    std::size_t files_in_progress() const { return files_.in_progress(); }
    // Whether a write of a save is under way.
    bool saving() const { return save_job_.has_value(); }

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
    // After a change of the working profile: reads again, in the background, each image
    // whose file carries a profile and that was read in another one, so that it is
    // converted into the new one.
    void bring_images_to_profile();
    // Whether that side's image depends on the working profile and was read in another.
    bool read_in_other_profile(bool reference, Profile working) const;
    // The status line says so when the chosen format cannot carry the working profile.
    void warn_if_profile_lost();
    // The status line says so when the chosen format cannot hold the target's alpha.
    void warn_if_alpha_lost();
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
    // Where the save dialog proposes to write: the target's name with "_matched",
    // in the folder of the last save, else beside the target.
    QString suggested_save() const;
    // Starts writing `image` to `target` in the background; the status line and
    // the progress strip say so until it is done.
    void write_save(const RgbImage& image, const SaveTarget& target);
    void take_save(const WriteAttempt& attempt, const std::optional<ResultOrigin>& origin,
                   const QString& path);
    // A file chosen by the user, or the file of an image held read again in another
    // working profile (its statistics region kept when its size is).
    enum class LoadKind { fresh, again };
    void load_from(bool reference, const QString& path, LoadKind kind,
                   std::function<void(bool)> then);
    void take_load(bool reference, std::uint64_t ticket, const QString& path, LoadKind kind,
                   LoadOutcome outcome, const std::function<void(bool)>& then);
    // Shows a decoded image as the reference (or the target).
    void show_loaded(bool reference, LoadedImage loaded, const QString& path, LoadKind kind);
    // Ends the load of that side under way, if any: its image will not be shown.
    void drop_load(bool reference);
    // The steps on the progress strip: the latest one begun is shown.
    // `name` gives the step's name in the language shown at each call.
    std::uint64_t begin_step(std::function<QString()> name, std::function<void()> cancel,
                             ProgressStrip::Fraction fraction = {});
    void end_step(std::uint64_t step);
    void show_latest_step();
    void cancel_run(std::uint64_t run);
    // Whether the full result shown is one that no save has written.
    bool result_unsaved() const;
    // Before the unsaved full result is lost: true to go on (saving it when the user
    // chose Save), false to stay.
    bool keep_or_save_result(const QString& message);
    // Whether the window may close now; a save under way closes it once written.
    bool may_close();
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
    // The working profile that each image held was read in.
    Profile reference_read_in_ = Profile::sRGB, target_read_in_ = Profile::sRGB;
    // The run started last, until its notice is handled.
    std::optional<RunTicket> newest_run_;
    enum class TargetShown { nothing, loaded, preview, full };
    TargetShown target_shown_ = TargetShown::nothing;
    // The target as the panel shows it: over a checkerboard where it has alpha, else the
    // target itself (the same pixels, so that the panel knows it from a result). Made once for
    // each load of the target.
    const RgbImage& target_on_board();
    RgbImage target_on_board_;
    std::uint64_t target_on_board_load_ = 0;
    // A result of the target as the panel shows it: over a checkerboard where it has alpha.
    RgbImage on_board(const RgbImage& result) const;
    PreviewPreparation preview_preparation_;
    SaveFlow save_flow_;
    LookFiles look_files_;
    struct LoadUnderWay {
        std::uint64_t ticket = 0;
        std::uint64_t job = 0;
        std::uint64_t step = 0;
    };
    std::optional<LoadUnderWay> reference_load_, target_load_;
    std::uint64_t loads_started_ = 0;
    struct Step {
        std::uint64_t number = 0;
        std::function<QString()> name;
        std::function<void()> cancel;
        ProgressStrip::Fraction fraction;
    };
    std::vector<Step> steps_;
    std::uint64_t steps_begun_ = 0;
    std::map<std::uint64_t, std::uint64_t> run_steps_;  // the step of each run, by run
    std::set<std::uint64_t> cancelled_runs_;
    ProgressStrip* progress_ = nullptr;  // made in _build_ui, owned by the window
    QObject* close_guard_ = nullptr;     // owned by the window; deleted with the App
    std::optional<std::uint64_t> save_job_;
    std::uint64_t save_step_ = 0;
    // The full result that no save has written yet, by its origin.
    std::optional<ResultOrigin> unsaved_;
    bool close_when_saved_ = false;
    RememberedPlaces places_;
    // After the services: an open contacts window uses them, so it closes first.
    OpenContactsWindow contacts_window_;
    // The images a load replaces, let go off the interface thread.
    BackgroundRelease replaced_images_;
    // Last, so that they go first: no run outlives the state its notice reaches,
    // and a save under way is finished before the application ends.
    BackgroundJobs files_;
    FullRuns runs_;
};

}  // namespace lumarix
