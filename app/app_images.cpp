// App: loading the reference and the target, showing images on the panels, and
// saving what there is to save.
#include <utility>

#include <QFileInfo>

#include "app/app.hpp"
#include "app/session/image_loading.hpp"
#include "app/texts/text_fill.hpp"

namespace lumarix {

namespace {

// Gives width and height as separate texts for the placeholders of a message. Callers may append
// more: an image of 1920 by 1080 with 3 pages gives "1920", "1080", "3", in the order the message
// expects them.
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
    // An empty QString equals QString(), so this drops the empty parts and no stray dot is left:
    // "a.png", "" and "800×600 px" become "a.png · 800×600 px".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" \u00B7 "));
}

}  // namespace

void App::_load_src() {
    const QString path = services_.dialogs->open_file(image_open_filter(_t("filetypes")),
                                                      places_.folder(FilePlace::reference));
    // An empty path means the dialog was cancelled; the image already loaded stays.
    if (!path.isEmpty()) load_src_from(path);
}

void App::_load_tgt() {
    const QString path = services_.dialogs->open_file(image_open_filter(_t("filetypes")),
                                                      places_.folder(FilePlace::target));
    if (!path.isEmpty()) load_tgt_from(path);
}

void App::load_src_from(const QString& path, std::function<void(bool)> then) {
    load_from(true, path, LoadKind::fresh, std::move(then));
}

void App::load_tgt_from(const QString& path, std::function<void(bool)> then) {
    load_from(false, path, LoadKind::fresh, std::move(then));
}

// Puts an image that has been read in the place of the old one. A fresh load is a file the user
// chose: it remembers the folder and reports on the status line. LoadKind::again is the same file
// read for another working profile: it does neither, and it may keep the statistics region.
void App::show_loaded(bool reference, LoadedImage loaded, const QString& path, LoadKind kind) {
    if (kind == LoadKind::fresh) {
        places_.remember_file(reference ? FilePlace::reference : FilePlace::target, path);
    }
    // The old size has to be compared before load_reference or load_target replaces the image. A
    // file of 800 by 600 read again at 800 by 600 keeps its region; at 800 by 601 the region is
    // cleared.
    const RgbImage& before = reference ? images().src() : images().tgt();
    // A statistics region chosen on the image read again holds unless the file changed size;
    // one chosen on another file was in that file's pixels.
    const bool region_holds = kind == LoadKind::again && loaded.image.cols() == before.cols() &&
                              loaded.image.rows() == before.rows();
    // What this load replaces goes off the interface thread once nothing shows it.
    RgbImage replaced = before;
    DeepImage replaced_deep = reference ? images().src_deep() : images().tgt_deep();
    // Full results are handed over only when the target is replaced; for a new reference this
    // stays an empty image.
    RgbImage replaced_result = reference ? RgbImage() : images().full_res_result();
    const int pages = loaded.pages;
    (reference ? reference_read_in_ : target_read_in_) = loaded.read_in;
    if (reference) {
        images().load_reference(std::move(loaded.image), path, std::move(loaded.colour),
                                std::move(loaded.alpha), std::move(loaded.deep));
        if (!region_holds) settings().reference_region_var.set(std::nullopt);
        if (kind == LoadKind::fresh) hold_look_profile();  // a look held before is replaced
        runs_.stop_runs_before();  // their results belong to the previous reference
        _show(images().src(), *widgets.src_panel);
        if (kind == LoadKind::fresh && pages > 1) {
            say("status_ref_loaded_first_page", size_of(images().src()) << QString::number(pages));
        } else if (kind == LoadKind::fresh) {
            say("status_ref_loaded", size_of(images().src()));
        }
    } else {
        images().load_target(std::move(loaded.image), path, std::move(loaded.colour),
                             std::move(loaded.alpha), std::move(loaded.deep));
        if (!region_holds) settings().target_region_var.set(std::nullopt);
        runs_.stop_runs_before();  // their results belong to the previous target
        // target_on_board sees that the load number has changed and composes the new target here,
        // so this has to come after load_target.
        _show(target_on_board(), *widgets.tgt_panel);
        target_shown_ = TargetShown::loaded;
        save_allowed_ = false;  // until a result of the pixels read now is shown
        // Has to follow the change of save_allowed_, which it reads to enable or disable the
        // button.
        update_save_button();
        if (kind == LoadKind::fresh && pages > 1) {
            say("status_tgt_loaded_first_page", size_of(images().tgt()) << QString::number(pages));
        } else if (kind == LoadKind::fresh) {
            say("status_tgt_loaded", size_of(images().tgt()));
        }
    }
    _check_ready();
    _on_image_loaded();
    label_panels();
    // Let go last, after _show has given the panel the new picture and the captions have been
    // renewed.
    replaced_images_.let_go(std::move(replaced));
    replaced_images_.let_go(std::move(replaced_result));
    replaced_images_.let_go(std::move(replaced_deep));
}

// Either path may be empty. With no reference the target is opened at once; with no target only
// the failure of the reference, if there was one, is repeated.
void App::open_files(const QString& reference, const QString& target) {
    // One after the other, reference first; a failure stays on the status line.
    auto open_target = [this, target](std::optional<StatusText> failure) {
        if (target.isEmpty()) {
            if (failure) model_.status.say(*failure);
            return;
        }
        // Loading the target writes its own message on the status line, so the failure of the
        // reference is said again afterwards; otherwise the user would not see why the reference
        // is absent.
        load_tgt_from(target, [this, failure](bool) {
            if (failure) model_.status.say(*failure);
        });
    };
    if (reference.isEmpty()) {
        open_target(std::nullopt);
        return;
    }
    load_src_from(reference, [this, open_target](bool shown) {
        // The callback only tells whether the image was shown. The reason for a failure is taken
        // from the status line, and must be read before the target's load writes over it.
        open_target(shown ? std::nullopt : std::optional<StatusText>(model_.status.said()));
    });
}

void App::_show(const RgbImage& image, QLabel& panel) {
    if (&panel == widgets.src_panel) {
        panels_->show_reference(image);
    } else {
        panels_->show_target(image);
    }
}

void App::_save() {
    // One save at a time: neither one waiting for its run nor one being written may be joined by a
    // second.
    if (!images().both_loaded() || pending_save_ || save_job_) return;
    const SaveChoice choice = settings().save_choice();
    const std::optional<SaveTarget> target = save_flow_.ask(choice, suggested_save());
    if (!target) return;
    // Read after the dialog: the event loop ran while it was open.
    const MatchParams params = settings().match_params();
    // A full result made with exactly these settings is written at once. Otherwise the save is
    // parked in pending_save_, and settle_pending_save completes it when a run hands in its
    // result.
    if (images().full_result_current(params)) {
        write_save(images().full_res_result(), *target);
        return;
    }
    const ResultOrigin wanted = images().origin_of(params);
    // A run already under way is reused if it was started for the same origin and its images are
    // still the ones held, so saving during a matching run does not compute everything twice.
    const bool running =
        newest_run_ && newest_run_->origin == wanted && images().is_current(*newest_run_);
    const std::uint64_t run = running ? newest_run_->run : start_full_run().run;
    pending_save_ = PendingSave{*target, wanted, run};
    update_save_button();
    // start_full_run has already put this text on the status line; only a reused run needs it said
    // again.
    if (running) say_full_run();
}

void App::label_panels() {
    const TextLookup t = language().lookup();
    const RgbImage& reference = images().src();
    // The look is tested first because its caption gives the number of reference pixels behind its
    // statistics instead of an image size.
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
        // Follows what the panel shows now, not what exists: a full result may be held while the
        // preview of newer settings is on the board.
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
        // Comes in addition to the part above. With a preview shown and an older full result still
        // held, the caption names both, each with its own size.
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

// Reads images again when the working profile has changed. A look has no reference file to read,
// so with one held only the target is considered.
void App::bring_images_to_profile() {
    const Profile working = settings().cs_var.get();
    // A side whose load is under way is left to it: that load is checked against the profile
    // when it arrives.
    if (!images().look() && !reference_load_ && read_in_other_profile(true, working)) {
        load_from(true, images().reference_path(), LoadKind::again, {});
    }
    if (!target_load_ && read_in_other_profile(false, working)) {
        load_from(false, images().target_path(), LoadKind::again, {});
    }
}

bool App::read_in_other_profile(bool reference, Profile working) const {
    const QString& path = reference ? model_.images.reference_path() : model_.images.target_path();
    const InputColour& colour =
        reference ? model_.images.reference_colour() : model_.images.target_colour();
    const Profile read_in = reference ? reference_read_in_ : target_read_in_;
    // True only for a side that has a file, whose pixels depend on the working profile, and that
    // was last read for a different one. The profile compared is the one show_loaded recorded with
    // the image.
    return !path.isEmpty() && read_depends_on_profile(colour) && read_in != working;
}

}  // namespace lumarix
