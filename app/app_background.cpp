// App: the work done off the interface thread on files (decoding a load,
// encoding and writing a save), the progress strip over every step in the
// background, and the question asked before an unsaved full result is lost.
#include <algorithm>
#include <iostream>
#include <memory>
#include <utility>
#include <variant>

#include <QFileInfo>

#include "app/app.hpp"
#include "app/texts/text_fill.hpp"

namespace lumarix {

namespace {
constexpr int kSaveErrorCharacters = 80;
}  // namespace

void App::load_from(bool reference, const QString& path, LoadKind kind,
                    std::function<void(bool)> then) {
    drop_load(reference);  // a later load of the same side takes its place
    const std::uint64_t ticket = ++loads_started_;
    const Profile working = settings().cs_var.get();
    const auto progress = std::make_shared<FileProgress>();
    const std::uint64_t job = files_.start(
        [this, reference, ticket, path, kind, working, then,
         progress](const std::stop_token& stop) -> BackgroundJobs::Delivery {
            // A load dropped before its decoding began decodes nothing; one dropped
            // later ends at the decoder's next part and is never shown.
            if (stop.stop_requested()) return {};
            progress->stop = stop;
            LoadOutcome outcome = decode_for_loading(path, working, progress.get());
            return [this, reference, ticket, path, kind, then,
                    outcome = std::move(outcome)]() mutable {
                take_load(reference, ticket, path, kind, std::move(outcome), then);
            };
        },
        BackgroundJobs::OnClosing::stop);
    const std::uint64_t step =
        begin_step([this] { return language().hint("step_loading"); },
                   [this, reference] {
                       drop_load(reference);
                       model_.status.say(language().hint_status("status_load_cancelled"));
                   },
                   [progress] { return progress->fraction(); });
    (reference ? reference_load_ : target_load_) = LoadUnderWay{ticket, job, step};
    if (kind == LoadKind::fresh) model_.status.say(language().hint_status("status_loading"));
}

void App::drop_load(bool reference) {
    std::optional<LoadUnderWay>& load = reference ? reference_load_ : target_load_;
    if (!load) return;
    files_.stop(load->job);
    end_step(load->step);
    load.reset();
}

void App::take_load(bool reference, std::uint64_t ticket, const QString& path, LoadKind kind,
                    LoadOutcome outcome, const std::function<void(bool)>& then) {
    std::optional<LoadUnderWay>& load = reference ? reference_load_ : target_load_;
    // A later load of the same side, Clear All or Cancel has overtaken it.
    if (!load || load->ticket != ticket) return;
    end_step(load->step);
    load.reset();
    bool shown = false;
    if (auto* loaded = std::get_if<LoadedImage>(&outcome)) {
        show_loaded(reference, std::move(*loaded), path, kind);
        shown = true;
        // The profile was changed while it was read: read it again in the one chosen now.
        if (read_in_other_profile(reference, settings().cs_var.get())) {
            load_from(reference, path, LoadKind::again, {});
        }
    } else {
        const auto& failed = std::get<LoadFailed>(outcome);
        say("error_generic", {failed.file_name + QStringLiteral(": ") + failed.reason});
    }
    if (then) then(shown);
}

std::uint64_t App::begin_step(std::function<QString()> name, std::function<void()> cancel,
                              ProgressStrip::Fraction fraction) {
    const std::uint64_t number = ++steps_begun_;
    steps_.push_back({number, std::move(name), std::move(cancel), std::move(fraction)});
    show_latest_step();
    return number;
}

void App::end_step(std::uint64_t step) {
    const auto gone = std::remove_if(steps_.begin(), steps_.end(),
                                     [step](const Step& s) { return s.number == step; });
    if (gone == steps_.end()) return;
    steps_.erase(gone, steps_.end());
    show_latest_step();
}

void App::show_latest_step() {
    if (!progress_) return;
    if (steps_.empty()) {
        progress_->end_step();
        return;
    }
    const Step& latest = steps_.back();
    progress_->show_step(latest.name(), language().hint("step_cancel"), latest.cancel,
                         latest.fraction);
}

void App::cancel_run(std::uint64_t run) {
    cancelled_runs_.insert(run);
    runs_.stop_run(run);
}

QString App::suggested_save() const {
    const QString beside =
        suggested_save_path(model_.images.target_path(), *model_.settings.save_choice().record);
    const QString folder = places_.folder(FilePlace::save);
    if (beside.isEmpty() || folder.isEmpty()) return beside;
    return folder + QStringLiteral("/") + QFileInfo(beside).fileName();
}

void App::write_save(const RgbImage& image, const SaveTarget& target) {
    const std::optional<ResultOrigin> origin =
        &image == &images().full_res_result() ? images().full_result_origin() : std::nullopt;
    // A result has the target's size and keeps its alpha.
    const AlphaPlane& target_alpha = images().tgt_alpha().plane;
    const AlphaPlane alpha =
        target_alpha && target_alpha->cols == image.cols() && target_alpha->rows == image.rows()
            ? target_alpha
            : nullptr;
    // A full result saved at 16 bits is made again at 16 bits from the same images (a deep
    // file's samples when held, as the full run used them) and settings, quantised from the
    // float values, with the alpha beside it; the one shown stays 8-bit.
    std::optional<RunInputs> deep;
    if (origin && target.choice.want_16bit && target.choice.record->supports_16bit) {
        std::optional<MatchStats> look_stats;
        if (images().look()) look_stats = images().look()->reference;
        deep = RunInputs{images().src(),      images().tgt(),       origin->params,
                         look_stats,          images().src_alpha(), images().tgt_alpha(),
                         images().src_deep(), images().tgt_deep()};
    }
    const auto progress = std::make_shared<FileProgress>();
    save_job_ = files_.start(
        [this, image, alpha, target, origin, progress,
         deep = std::move(deep)](const std::stop_token& stop) -> BackgroundJobs::Delivery {
            WriteAttempt attempt =
                deep ? attempt_write_16bit(
                           [&deep](const std::stop_token& s) { return match_at_16_bits(*deep, s); },
                           image, alpha, target, std::cerr, stop, progress.get())
                     : attempt_write(image, alpha, target, std::cerr, stop, progress.get());
            return [this, attempt = std::move(attempt), origin, path = target.path] {
                take_save(attempt, origin, path);
            };
        },
        BackgroundJobs::OnClosing::finish);
    const std::uint64_t job = *save_job_;
    save_step_ =
        begin_step([this] { return language().hint("step_saving"); },
                   [this, job] { files_.stop(job); }, [progress] { return progress->fraction(); });
    update_save_button();
    say("status_saving");
}

void App::take_save(const WriteAttempt& attempt, const std::optional<ResultOrigin>& origin,
                    const QString& path) {
    end_step(save_step_);
    save_job_.reset();
    update_save_button();
    const SaveOutcome outcome = save_flow_.report(attempt);
    bool written = false;
    if (const auto* saved = std::get_if<Saved>(&outcome)) {
        if (attempt.alpha_dropped) {
            const FormatRecord* record = format_of_extension(path);
            const std::string_view format = record ? type_name(record->type) : "";
            say("status_saved_without_alpha",
                {saved->file_name,
                 QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size()))});
        } else {
            say("status_saved", {saved->file_name});
        }
        places_.remember_file(FilePlace::save, path);
        written = true;
    } else if (const auto* failed = std::get_if<SaveFailed>(&outcome)) {
        say("error_save",
            {first_characters(QString::fromStdString(failed->message), kSaveErrorCharacters)});
    } else {
        model_.status.say(language().hint_status("status_save_cancelled"));
    }
    if (written && origin && unsaved_ == origin) unsaved_.reset();
    const bool close = std::exchange(close_when_saved_, false);
    if (close && written) root_.close();
}

bool App::result_unsaved() const {
    return unsaved_ && model_.images.full_result_origin() == unsaved_ &&
           model_.images.full_result_current(model_.settings.match_params());
}

bool App::keep_or_save_result(const QString& message) {
    if (!result_unsaved() || save_job_) return true;
    const UnsavedQuestion question{
        language().hint("unsaved_title"), message, language().hint("unsaved_save"),
        language().hint("unsaved_discard"), language().hint("unsaved_cancel")};
    switch (services_.dialogs->ask_unsaved(question)) {
        case UnsavedAnswer::discard:
            return true;
        case UnsavedAnswer::cancel:
            return false;
        case UnsavedAnswer::save:
            break;
    }
    const std::optional<SaveTarget> target =
        save_flow_.ask(settings().save_choice(), suggested_save());
    if (!target) return false;
    // The question's box ran the event loop: the result may have changed meanwhile.
    if (!result_unsaved()) return false;
    write_save(images().full_res_result(), *target);
    return true;
}

bool App::may_close() {
    if (!save_job_ && !keep_or_save_result(language().hint("unsaved_close"))) return false;
    if (save_job_) {
        // The write goes on to its end; the window closes once the file is whole.
        close_when_saved_ = true;
        return false;
    }
    places_.remember_window_geometry(root_.saveGeometry());
    return true;
}

}  // namespace lumarix
