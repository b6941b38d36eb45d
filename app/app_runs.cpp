// App: the preview after a change of strength, and full-resolution runs in the
// background.
#include "app/app.hpp"
#include "app/texts/text_fill.hpp"
#include "app/toolkit/bindings.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {
constexpr int kPreviewErrorCharacters = 80;
constexpr int kRunErrorCharacters = 100;
}  // namespace

void App::_on_slider_change() {
    if (!images().both_loaded()) return;
    previews_.schedule();
}

void App::_update_preview() {
    const MatchParams params = settings().match_params();
    say("status_processing", {one_decimal(params.grain), one_decimal(params.structure)});
    paint_status();
    try {
        images().set_preview(preview_preparation_.preview(images(), params), params.profile);
        _show(images().res(), *widgets.tgt_panel);
        say("status_preview_ready");
        widgets.save_btn->setEnabled(true);
        label_save();
    } catch (...) {
        const FailureReport failure = describe_current_failure();
        say("error_preview",
            {first_characters(QString::fromStdString(failure.message), kPreviewErrorCharacters)});
        widgets.save_btn->setEnabled(false);
    }
}

void App::_run_full_process() {
    widgets.proc_btn->setEnabled(false);
    // The same words in every language.
    model_.status.say(StatusText::fixed(
        QStringLiteral("\u23F3 Full processing on %1 cores...").arg(logical_processor_count())));
    paint_status();
    const MatchParams params = settings().match_params();
    runs_.start(images().start_run(params), {images().src(), images().tgt(), params});
}

void App::handle_run_notice(RunNotice notice) {
    // A run that a target load, Clear All or a later run has overtaken shows nothing.
    if (!images().hand_back(notice.ticket)) return;
    runs_.stop_runs_before(notice.ticket);
    if (notice.failure) {
        _on_err(*notice.failure);
    } else {
        _on_full_done(notice.ticket, std::move(notice.result));
    }
}

void App::_on_full_done(const RunTicket& run, RgbImage result) {
    images().set_full_result(run, std::move(result));
    _show(images().full_res_result(), *widgets.tgt_panel);
    widgets.save_btn->setEnabled(true);
    label_save();
    _check_ready();
    say("status_full_ready");
}

void App::_on_err(const FailureReport& report) {
    const QString text = QString::fromStdString(report.text());
    services_.dialogs->show_error(QStringLiteral("Error"), text);
    _check_ready();
    say("error_generic", {first_characters(text, kRunErrorCharacters)});
}

}  // namespace lumarix
