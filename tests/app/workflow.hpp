#pragma once
// The application as a person uses it: files to load, dialogs that answer as
// the test says, and full runs that are either real or held at a gate.

#include <memory>

#include <QString>

#include "tests/app/image_folder.hpp"
#include "tests/app/run_gate.hpp"
#include "tests/app/scripted_dialogs.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix::testing {

enum class Runs { real, gated };

// The English text of `key`.
QString en(const char* key);

struct Workflow {
    explicit Workflow(Runs runs = Runs::real);
    ~Workflow();

    App& app() { return *shown->app; }
    MainWindowWidgets& w() { return shown->widgets; }
    // The model the window shows.
    ImageSession& images() { return shown->model.images; }
    AppSettings& settings() { return shown->model.settings; }
    QString status() const { return shown->model.status.get(); }
    QSize fitting_box() const { return shown->fitting_box(); }

    // Answers the open dialog with `image` written as a PNG file, presses the load
    // button and runs the event loop until the load has been handled.
    void load_reference(const RgbImage& image);
    void load_target(const RgbImage& image);
    void load_target_file(const QString& path);
    // Loads both images and runs the event loop until the preview they schedule is shown.
    bool load_both(const RgbImage& reference, const RgbImage& target);
    // Runs the event loop until no preview is pending (it has been computed).
    bool wait_for_preview();
    // Runs the event loop until every run's notice, and every load's and save's
    // outcome, has been handled.
    bool wait_for_runs();
    // Runs the event loop until every load's and save's outcome has been handled;
    // false when that takes more than a minute.
    bool wait_for_files();
    // Presses the process button.
    void process();

    std::shared_ptr<DialogScript> dialogs = std::make_shared<DialogScript>();
    ImageFolder files;
    RunGate gate;  // outlives the app: held runs refer to it
    std::unique_ptr<ShownApp> shown;

  private:
    int files_written_ = 0;
};

}  // namespace lumarix::testing
