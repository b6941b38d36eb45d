// App: loading the reference and the target, showing images on the panels, and
// saving what there is to save.
#include <variant>

#include <QFileInfo>

#include "app/app.hpp"
#include "app/session/image_loading.hpp"
#include "app/texts/text_fill.hpp"

namespace lumarix {

namespace {

constexpr int kSaveErrorCharacters = 80;

QStringList size_of(const RgbImage& image) {
    return {QString::number(image.cols()), QString::number(image.rows())};
}

QString file_name_of(const QString& path) {
    return QFileInfo(path).fileName();
}

QString size_text(const RgbImage& image) {
    return QStringLiteral("%1\u00D7%2 px").arg(image.cols()).arg(image.rows());
}

// The non-empty parts, with a middle dot between each two.
QString caption_of(QStringList parts) {
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

}  // namespace

std::optional<LoadedImage> App::decode_or_say_why(const QString& path) {
    LoadOutcome outcome = decode_for_loading(path, settings().cs_var.get());
    if (auto* loaded = std::get_if<LoadedImage>(&outcome)) return std::move(*loaded);
    const auto& failed = std::get<LoadFailed>(outcome);
    say("error_generic", {failed.file_name + QStringLiteral(": ") + failed.reason});
    return std::nullopt;
}

void App::_load_src() {
    const QString path = services_.dialogs->open_file(image_open_filter(_t("filetypes")));
    if (!path.isEmpty()) load_src_from(path);
}

void App::_load_tgt() {
    const QString path = services_.dialogs->open_file(image_open_filter(_t("filetypes")));
    if (!path.isEmpty()) load_tgt_from(path);
}

bool App::load_src_from(const QString& path) {
    std::optional<LoadedImage> decoded = decode_or_say_why(path);
    if (!decoded) return false;
    const int pages = decoded->pages;
    images().load_reference(std::move(decoded->image), path, std::move(decoded->colour));
    settings().reference_region_var.set(std::nullopt);  // it was in the old image's pixels
    hold_look_profile();                                // a look held before is replaced
    runs_.stop_runs_before();  // their results belong to the previous reference
    _show(images().src(), *widgets.src_panel);
    if (pages > 1) {
        say("status_ref_loaded_first_page", size_of(images().src()) << QString::number(pages));
    } else {
        say("status_ref_loaded", size_of(images().src()));
    }
    _check_ready();
    _on_slider_change();
    label_panels();
    return true;
}

bool App::load_tgt_from(const QString& path) {
    std::optional<LoadedImage> decoded = decode_or_say_why(path);
    if (!decoded) return false;
    const int pages = decoded->pages;
    images().load_target(std::move(decoded->image), path, std::move(decoded->colour));
    settings().target_region_var.set(std::nullopt);
    runs_.stop_runs_before();  // their results belong to the previous target
    _show(images().tgt(), *widgets.tgt_panel);
    target_shown_ = TargetShown::loaded;
    save_allowed_ = false;
    update_save_button();
    if (pages > 1) {
        say("status_tgt_loaded_first_page", size_of(images().tgt()) << QString::number(pages));
    } else {
        say("status_tgt_loaded", size_of(images().tgt()));
    }
    _check_ready();
    _on_slider_change();
    label_panels();
    return true;
}

void App::open_files(const QString& reference, const QString& target) {
    std::optional<StatusText> failure;
    if (!reference.isEmpty() && !load_src_from(reference)) failure = model_.status.said();
    if (!target.isEmpty() && !load_tgt_from(target) && !failure) failure = model_.status.said();
    if (failure) model_.status.say(*failure);
}

void App::_show(const RgbImage& image, QLabel& panel) {
    if (&panel == widgets.src_panel) {
        panels_->show_reference(image);
    } else {
        panels_->show_target(image);
    }
}

void App::_save() {
    if (!images().both_loaded() || pending_save_) return;
    const SaveChoice choice = settings().save_choice();
    const std::optional<SaveTarget> target =
        save_flow_.ask(choice, suggested_save_path(images().target_path(), *choice.record));
    if (!target) return;
    // Read after the dialog: the event loop ran while it was open.
    const MatchParams params = settings().match_params();
    if (images().full_result_current(params)) {
        write_save(images().full_res_result(), *target);
        return;
    }
    const ResultOrigin wanted = images().origin_of(params);
    const bool running =
        newest_run_ && newest_run_->origin == wanted && images().is_current(*newest_run_);
    const std::uint64_t run = running ? newest_run_->run : start_full_run().run;
    pending_save_ = PendingSave{*target, wanted, run};
    update_save_button();
    if (running) say_full_run();
}

void App::label_panels() {
    const TextLookup t = language().lookup();
    const RgbImage& reference = images().src();
    if (const std::optional<Look>& look = images().look()) {
        widgets.src_caption->set_text(
            caption_of({file_name_of(images().reference_path()),
                        fill_text(t("caption_look"), {QString::number(look->reference.pixels)})}));
    } else {
        widgets.src_caption->set_text(
            reference.empty()
                ? QString()
                : caption_of({file_name_of(images().reference_path()), size_text(reference)}));
    }
    QStringList target;
    if (!images().tgt().empty()) {
        target << file_name_of(images().target_path()) << size_text(images().tgt());
        const RgbImage& full = images().full_res_result();
        switch (target_shown_) {
            case TargetShown::loaded:
                target << t("caption_loaded");
                break;
            case TargetShown::preview:
                target << fill_text(t("caption_preview"), size_of(images().res()));
                break;
            case TargetShown::full:
                target << fill_text(t("caption_full"), size_of(full));
                break;
            case TargetShown::nothing:
                break;
        }
        if (images().full_result_out_of_date(settings().match_params())) {
            target << fill_text(t("caption_stale"), size_of(full));
        }
    }
    widgets.tgt_caption->set_text(caption_of(target));
    const Profile working = settings().cs_var.get();
    if (images().look()) {
        widgets.src_profile->show_look(working, t);
    } else if (images().src().empty()) {
        widgets.src_profile->show_nothing();
    } else {
        widgets.src_profile->show_colour(images().reference_colour(), working, t);
    }
    if (images().tgt().empty()) {
        widgets.tgt_profile->show_nothing();
    } else {
        widgets.tgt_profile->show_colour(images().target_colour(), working, t);
    }
}

bool App::reread_in_profile() {
    bool reread = false;
    const auto reread_one = [&](const QString& path, const InputColour& colour, bool reference) {
        if (path.isEmpty() || !read_depends_on_profile(colour)) return true;
        std::optional<LoadedImage> decoded = decode_or_say_why(path);
        if (!decoded) return false;
        // A statistics region chosen on the image still holds unless the file changed size.
        const RgbImage& before = reference ? images().src() : images().tgt();
        if (decoded->image.cols() != before.cols() || decoded->image.rows() != before.rows()) {
            (reference ? settings().reference_region_var : settings().target_region_var)
                .set(std::nullopt);
        }
        if (reference) {
            images().load_reference(std::move(decoded->image), path, std::move(decoded->colour));
        } else {
            images().load_target(std::move(decoded->image), path, std::move(decoded->colour));
            target_shown_ = TargetShown::loaded;
            save_allowed_ = false;  // until a result of the pixels read now is shown
            update_save_button();
        }
        reread = true;
        return true;
    };
    bool read = true;
    if (!images().look()) {
        read = reread_one(images().reference_path(), images().reference_colour(), true);
    }
    read = reread_one(images().target_path(), images().target_colour(), false) && read;
    if (reread) {
        runs_.stop_runs_before();  // their results belong to the pixels read before
        if (!images().src().empty()) _show(images().src(), *widgets.src_panel);
        show_target_result();
    }
    return read;
}

void App::write_save(const RgbImage& image, const SaveTarget& target) {
    const SaveOutcome outcome = save_flow_.write(image, target);
    if (const auto* saved = std::get_if<Saved>(&outcome)) {
        say("status_saved", {saved->file_name});
    } else if (const auto* failed = std::get_if<SaveFailed>(&outcome)) {
        say("error_save",
            {first_characters(QString::fromStdString(failed->message), kSaveErrorCharacters)});
    }
}

}  // namespace lumarix
