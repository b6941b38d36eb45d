// App: the preview after a change of a setting, and full-resolution runs in the
// background.
#include "app/app.hpp"
#include "app/texts/text_fill.hpp"
#include "app/toolkit/bindings.hpp"
#include "app/window/checkerboard.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {
constexpr int kPreviewErrorCharacters = 80;
// Limits only the status line; the error dialog shows the whole text.
constexpr int kRunErrorCharacters = 100;
}  // namespace

void App::_on_slider_change() {
    // A full result held may be out of date now.
    label_save();
    label_panels();
    // The labels above are renewed even with one image loaded, but a preview needs both.
    if (!images().both_loaded()) return;
    previews_.schedule();
}

void App::_on_image_loaded() {
    label_save();
    label_panels();
    if (!images().both_loaded()) return;
    // A new image asks for its preview with schedule_now, while a change of a setting goes through
    // schedule.
    previews_.schedule_now();
}

void App::_update_preview() {
    const MatchParams params = settings().match_params();
    say("status_processing", {one_decimal(params.grain), one_decimal(params.structure)});
    // The preview is computed right here, so the message is painted before the work begins.
    paint_status();
    try {
        images().set_preview(
            preview_preparation_.preview(images(), images().engine_params(params)));
        // Shows the full result instead if one for the current settings is already held.
        show_target_result();
        say("status_preview_ready");
        save_allowed_ = true;
    } catch (...) {
        const FailureReport failure = describe_current_failure();
        say("error_preview",
            {first_characters(QString::fromStdString(failure.message), kPreviewErrorCharacters)});
        // After a failure nothing on the board belongs to the current settings, so saving is
        // blocked until a later preview or full run succeeds.
        save_allowed_ = false;
    }
    update_save_button();
    label_save();
}

// Takes the best there is: a current full result, then the preview, then the loaded target, then a
// blank panel. For a target of 4000 by 3000 with a preview of 800 by 600, full is 4000 by 3000, so
// at 100% one preview pixel covers 5 by 5 target pixels.
void App::show_target_result() {
    // Measured in the target's pixels, so that 100% is the full resolution: the
    // full result itself, or the preview's pixels enlarged until it is made.
    const QSize full(images().tgt().cols(), images().tgt().rows());
    if (images().full_result_current(settings().match_params())) {
        panels_->show_target(on_board(images().full_res_result()),
                             {.full = full, .preview = false, .loaded = target_on_board()});
        target_shown_ = TargetShown::full;
    } else if (!images().res().empty()) {
        panels_->show_target(on_board(images().res()),
                             {.full = full, .preview = true, .loaded = target_on_board()});
        target_shown_ = TargetShown::preview;
    } else if (!images().tgt().empty()) {
        _show(target_on_board(), *widgets.tgt_panel);
        target_shown_ = TargetShown::loaded;
    } else {
        panels_->blank_target();
        target_shown_ = TargetShown::nothing;
    }
    label_panels();
}

// Only a target with an alpha plane is laid over the checkerboard, and only for display:
// write_save is given the full result itself.
RgbImage App::on_board(const RgbImage& result) const {
    const AlphaPlane& alpha = model_.images.tgt_alpha().plane;
    return alpha ? over_checkerboard(result, *alpha) : result;
}

const RgbImage& App::target_on_board() {
    // The composed target is kept until the load number changes, so repeated previews do not
    // compose it again.
    if (target_on_board_load_ != images().target_load()) {
        target_on_board_ = on_board(images().tgt());
        target_on_board_load_ = images().target_load();
    }
    return target_on_board_;
}

void App::update_save_button() {
    widgets.save_btn->setEnabled(save_allowed_ && !pending_save_ && !save_job_ &&
                                 images().both_loaded());
}

void App::_run_full_process() {
    start_full_run();
}

void App::say_full_run() {
    // The same words in every language.
    model_.status.say(StatusText::fixed(
        QStringLiteral("\u23F3 Full processing on %1 cores...").arg(logical_processor_count())));
}

// Starts a background run for the current settings and returns its ticket, whose run number links
// the progress step, a cancellation and a waiting save to this run.
RunTicket App::start_full_run() {
    widgets.proc_btn->setEnabled(false);
    say_full_run();
    paint_status();
    const RunTicket ticket = images().start_run(settings().match_params());
    newest_run_ = ticket;
    std::optional<MatchStats> look_stats;
    // With a look held, its stored statistics go along to stand for the reference.
    if (images().look()) look_stats = images().look()->reference;
    RunInputs inputs{images().src(),      images().tgt(),       ticket.origin.params,
                     look_stats,          images().src_alpha(), images().tgt_alpha(),
                     images().src_deep(), images().tgt_deep()};
    // Copied before inputs is moved into runs_.start; the step's callback shares ownership and can
    // go on reading the counters.
    const std::shared_ptr<const RunProgress> progress = inputs.progress;
    const std::uint64_t run = ticket.run;
    run_steps_[run] = begin_step(
        [this] { return language().hint("step_processing"); }, [this, run] { cancel_run(run); },
        [progress]() -> std::optional<double> {
            const int total = progress->parts_total.load(std::memory_order_relaxed);
            if (total <= 0) return std::nullopt;  // the statistics come first
            // With 3 of 12 parts done this gives 0.25. The cast comes before the division, which
            // would otherwise give 0 until the end.
            return static_cast<double>(progress->parts_done.load(std::memory_order_relaxed)) /
                   total;
        });
    runs_.start(ticket, std::move(inputs));
    return ticket;
}

// Ends the bookkeeping of a run whatever became of it, then shows its outcome only if hand_back
// accepts the ticket. A waiting save is settled last, since _on_full_done must have stored the
// result first.
void App::handle_run_notice(RunNotice notice) {
    // The notice of an older run must not clear a newer one, which _save may still want to reuse.
    if (newest_run_ && newest_run_->run == notice.ticket.run) newest_run_.reset();
    if (auto step = run_steps_.find(notice.ticket.run); step != run_steps_.end()) {
        end_step(step->second);
        run_steps_.erase(step);
    }
    const bool cancelled = cancelled_runs_.erase(notice.ticket.run) > 0;
    // A run that a load, Clear All or a later run has overtaken shows nothing.
    bool failure_shown = false;
    if (images().hand_back(notice.ticket)) {
        runs_.stop_runs_before(notice.ticket);
        // A cancellation counts only if the run really stopped. One that finished before the
        // request took effect has no failure, and its result is shown as usual.
        if (cancelled && notice.failure) {
            _check_ready();
            model_.status.say(language().hint_status("status_run_cancelled"));
            failure_shown = true;
        } else if (notice.failure) {
            _on_err(*notice.failure);
            failure_shown = true;
        } else {
            _on_full_done(notice.ticket, std::move(notice.result));
        }
    }
    settle_pending_save(notice.ticket, failure_shown);
}

void App::_on_full_done(const RunTicket& run, RgbImage result) {
    images().set_full_result(run, std::move(result));
    // Read after set_full_result, so that it describes the result just stored.
    unsaved_ = images().full_result_origin();
    save_allowed_ = true;
    _check_ready();
    if (images().full_result_current(settings().match_params())) {
        show_target_result();
        say("status_full_ready");
    } else {
        // The settings changed while it was made: the preview of the new ones stays.
        say("status_full_stale");
    }
    update_save_button();
    label_save();
    label_panels();
}

void App::_on_err(const FailureReport& report) {
    const QString text = QString::fromStdString(report.text());
    services_.dialogs->show_error(QStringLiteral("Error"), text);
    _check_ready();
    say("error_generic", {first_characters(text, kRunErrorCharacters)});
}

// Writes the waiting save once a full result matches both the settings now in force and the origin
// the save was asked for. If they do not match, notices of other runs leave it waiting, and only
// the notice of its own run drops it.
void App::settle_pending_save(const RunTicket& run, bool failure_shown) {
    if (!pending_save_) return;
    if (images().full_result_current(settings().match_params()) &&
        images().full_result_origin() == pending_save_->wanted) {
        const SaveTarget target = pending_save_->target;
        pending_save_.reset();
        update_save_button();
        write_save(images().full_res_result(), target);
        return;
    }
    if (run.run != pending_save_->run) return;
    pending_save_.reset();
    update_save_button();
    // An error or cancellation already on the status line says enough and is not written over.
    if (!failure_shown) say("status_not_saved");
}

}  // namespace lumarix
