#pragma once
// Full-resolution runs in the background.
//
// Each run gets its own thread, which works on the inputs captured when the run
// started and hands back exactly one notice, a completion carrying the result or
// a failure carrying the report made where the failure was caught. Notices are
// handled on the interface thread, in the order they arrive. The runs never touch
// the caller's state: whatever they need travels in their inputs and notices.
//
// Destroying FullRuns asks every run to stop, waits for their threads and drops
// their notices, so no notice reaches an owner that is gone.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include <opencv2/core/mat.hpp>
#include "app/session/failure_report.hpp"
#include "app/session/image_session.hpp"
#include "app/toolkit/ui_mailbox.hpp"

#include "colour/rgb_image.hpp"
#include "matching/match_stats.hpp"
#include "matching/run_progress.hpp"

namespace lumarix {

struct RunInputs {
    RgbImage reference;
    RgbImage target;
    MatchParams params;
    // A look's statistics, which stand for the reference (then empty) when given.
    std::optional<MatchStats> reference_stats;
    // Both images' alpha: their transparent pixels take no part in the statistics.
    ImageAlpha reference_alpha{}, target_alpha{};
    // The samples of a deep file beside its 8-bit image (empty for an 8-bit file): a run with
    // either matches them at their own precision.
    DeepImage reference_deep{}, target_deep{};
    // Where the run counts how far it has got, read by the window while it runs.
    std::shared_ptr<RunProgress> progress = std::make_shared<RunProgress>();
};

struct RunNotice {
    RunTicket ticket;
    RgbImage result;                       // on completion
    std::optional<FailureReport> failure;  // on failure
};

// The work of one run: the matched target, or a failure. It should end soon
// after `stop` is requested.
using RunWork = std::function<RgbImage(const RunInputs&, const std::stop_token& stop)>;

// The full-resolution pipeline on every logical processor; with a look's
// statistics, as lumarix-match --look applies them. With deep samples held for
// either image, the 8-bit quantisation of the deep match (matching/deep_run.hpp),
// as lumarix-match gives for those files.
RgbImage match_at_full_resolution(const RunInputs& inputs, const std::stop_token& stop);
// The same run with a 16-bit result (CV_16UC3), quantised from the float values rather than
// scaled from the 8-bit result: what a save at 16 bits writes. Prints nothing.
cv::Mat match_at_16_bits(const RunInputs& inputs, const std::stop_token& stop);

class FullRuns {
  public:
    using NoticeHandler = std::function<void(RunNotice)>;

    // Make it on the interface thread: that is where `on_notice` runs.
    explicit FullRuns(NoticeHandler on_notice, RunWork work = match_at_full_resolution);
    ~FullRuns();
    FullRuns(const FullRuns&) = delete;
    FullRuns& operator=(const FullRuns&) = delete;

    // Starts a run. Its notice follows on the event loop, also when its thread
    // cannot be started.
    void start(const RunTicket& ticket, RunInputs inputs);
    // Asks the runs started before `ticket` to stop; all of them when none is given.
    // Their notices still come.
    void stop_runs_before(const std::optional<RunTicket>& ticket = std::nullopt);
    // Asks run `run` to stop; its notice still comes.
    void stop_run(std::uint64_t run);
    // Runs whose notice has not been handled yet.
    std::size_t in_progress() const { return threads_.size(); }

  private:
    // Hands `notice` to the interface thread, from any thread.
    void post(RunNotice notice);
    void deliver(RunNotice notice);

    NoticeHandler on_notice_;
    RunWork work_;
    UiMailbox mailbox_;
    std::map<std::uint64_t, std::jthread> threads_;  // by run number
};

}  // namespace lumarix
