// App: saving the reference's look, and loading a look in the reference's place.
#include <variant>

#include <QFileInfo>

#include "app/app.hpp"

namespace lumarix {

void App::_save_look() {
    if (!images().has_reference()) return;
    const LookSaveOutcome outcome =
        look_files_.save(images(), settings().match_params(), _t("looktypes"),
                         suggested_look_path(images().reference_path()));
    if (const auto* saved = std::get_if<LookSaved>(&outcome)) {
        say("status_look_saved", {saved->file_name});
    } else if (const auto* failed = std::get_if<LookFailed>(&outcome)) {
        say("error_look", {failed->file_name + QStringLiteral(": ") + failed->reason});
    }
}

void App::_load_look() {
    take_look(look_files_.load(_t("looktypes")));
}

bool App::load_look_from(const QString& path) {
    return take_look(read_look_from(path));
}

bool App::take_look(LookLoadOutcome outcome) {
    if (const auto* failed = std::get_if<LookFailed>(&outcome)) {
        say("error_look", {failed->file_name + QStringLiteral(": ") + failed->reason});
        return false;
    }
    auto* read = std::get_if<LookRead>(&outcome);
    if (!read) return false;
    const MatchParams p = read->look.params;
    drop_load(true);  // the look takes the place of a reference still being read
    images().load_look(std::move(read->look), read->path);
    // The look's settings go to the controls; a statistics region was in an image no longer held.
    settings().reference_region_var.set(std::nullopt);
    settings().strength_var.set(p.strength * 100.0);
    settings().channels_var.set(p.channels);
    settings().method_var.set(p.method);
    settings().gamut_var.set(p.gamut);
    settings().grain_var.set(p.grain);
    settings().structure_var.set(p.structure);
    settings().tileable_var.set(p.edges == EdgeMode::wrapped);
    hold_look_profile();
    runs_.stop_runs_before();   // their results belong to the previous reference
    bring_images_to_profile();  // the target, into the look's profile
    panels_->show_reference(read->swatch);
    say("status_look_loaded", {QFileInfo(read->path).fileName()});
    _check_ready();
    _on_slider_change();
    label_panels();
    return true;
}

void App::hold_look_profile() {
    const std::optional<Look>& look = images().look();
    if (look) settings().cs_var.set(look->params.profile);
    widgets.cs_combo->setEnabled(!look);
}

}  // namespace lumarix
