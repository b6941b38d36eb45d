/*
 * Matches a target to a reference at full resolution, each run on a thread of its own. The
 * thread's body owns its inputs, makes a result or a failure report and posts it through the
 * mailbox; deliver then runs on the interface thread, joins the thread and calls the handler. The
 * run threads never touch the map of threads, so it needs no lock.
 */
#include "app/session/full_runs.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "matching/deep_run.hpp"
#include "matching/full_resolution.hpp"

namespace lumarix {

namespace {

// An image as the run takes it: its deep samples when held, else its 8-bit image.
ImageSamples samples_of(const RgbImage& image, const DeepImage& deep) {
    // Deep samples win over the 8-bit image held beside them; the field not used stays empty.
    if (!deep.empty()) return {{}, deep};
    return {image, {}};
}

// The run from the images' samples, with a result of `bits`.
cv::Mat match_samples(const RunInputs& inputs, const MatchParams& p, int bits, int workers,
                      const std::stop_token& stop) {
    const ImageSamples target = samples_of(inputs.target, inputs.target_deep);
    // The given statistics stand for the reference, so only the target is measured here.
    if (inputs.reference_stats) {
        const MatchStats target_stats = match_stats_of_samples(
            target, p.profile, p.target_area, stats_needed(p.method), workers, stop);
        return process_samples_with_stats(*inputs.reference_stats, target_stats, target, p, bits,
                                          workers, stop, nullptr, inputs.progress.get());
    }
    return process_samples(samples_of(inputs.reference, inputs.reference_deep), target, p, bits,
                           workers, stop, nullptr, inputs.progress.get());
}

}  // namespace

RgbImage match_at_full_resolution(const RunInputs& inputs, const std::stop_token& stop) {
    const int workers = logical_processor_count();
    const std::string line = full_run_line(workers, inputs.params) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    const MatchParams p =
        leaving_out_transparent(inputs.params, inputs.reference_alpha, inputs.target_alpha);
    // One deep image is enough to come this way: an 8-bit partner goes along as its 8-bit image.
    if (!inputs.reference_deep.empty() || !inputs.target_deep.empty()) {
        return RgbImage::adopt(match_samples(inputs, p, 8, workers, stop));
    }
    if (inputs.reference_stats) {
        const MatchStats target_stats = match_stats_of_rgb(inputs.target, p.profile, p.target_area,
                                                           stats_needed(p.method), workers, stop);
        return process_with_stats(*inputs.reference_stats, target_stats, inputs.target, p, workers,
                                  stop, nullptr, inputs.progress.get());
    }
    return process_multicore(inputs.reference, inputs.target, p, workers, stop, nullptr,
                             inputs.progress.get());
}

cv::Mat match_at_16_bits(const RunInputs& inputs, const std::stop_token& stop) {
    const MatchParams p =
        leaving_out_transparent(inputs.params, inputs.reference_alpha, inputs.target_alpha);
    return match_samples(inputs, p, 16, logical_processor_count(), stop);
}

FullRuns::FullRuns(NoticeHandler on_notice, RunWork work)
    : on_notice_(std::move(on_notice)), work_(std::move(work)) {}

FullRuns::~FullRuns() {
    // Every run is asked before the first join, so they wind down side by side rather than one
    // after another.
    stop_runs_before();
    for (auto& [run, thread] : threads_) thread.join();
    // The mailbox goes next and takes the notices still waiting with it.
}

void FullRuns::start(const RunTicket& ticket, RunInputs inputs) {
    auto body = [this, ticket, inputs = std::move(inputs)](const std::stop_token& stop) {
        RunNotice notice{ticket, {}, std::nullopt};
        try {
            notice.result = work_(inputs, stop);
        } catch (...) {
            notice.failure = describe_current_failure();
        }
        post(std::move(notice));
    };
    try {
        // The thread may post before its entry is in the map; deliver runs later, from the event
        // loop, and finds it. Run numbers must differ, as emplace keeps the first entry of a
        // number.
        threads_.emplace(ticket.run, std::jthread(std::move(body)));
    } catch (...) {
        // Without a thread there is no entry in the map, which is why deliver looks for one before
        // it joins.
        post({ticket, {}, describe_current_failure()});
    }
}

void FullRuns::post(RunNotice notice) {
    mailbox_.post([this, notice = std::move(notice)]() mutable { deliver(std::move(notice)); });
}

void FullRuns::stop_runs_before(const std::optional<RunTicket>& ticket) {
    for (auto& [run, thread] : threads_) {
        // With runs 1, 2 and 3 under way, the ticket of run 3 stops 1 and 2 and leaves 3 going.
        if (!ticket || run < ticket->run) thread.request_stop();
    }
}

void FullRuns::stop_run(std::uint64_t run) {
    if (auto found = threads_.find(run); found != threads_.end()) found->second.request_stop();
}

void FullRuns::deliver(RunNotice notice) {
    // The thread has posted its notice, its last act: it ends at once.
    if (auto done = threads_.find(notice.ticket.run); done != threads_.end()) {
        done->second.join();
        threads_.erase(done);
    }
    // The run no longer counts as in progress by now, so the handler sees the number without it.
    on_notice_(std::move(notice));
}

}  // namespace lumarix
