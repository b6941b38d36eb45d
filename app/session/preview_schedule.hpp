#pragma once
// When the preview is computed: a fixed delay after the last of a run of
// changes. Each change cancels the pending preview and starts the delay anew,
// so changes closer together than the delay give one preview after the last. A
// change that comes alone need not wait for others: its preview can start at once.

#include <functional>
#include <optional>

#include "app/toolkit/one_shot_timer.hpp"

namespace lumarix {

inline constexpr int kPreviewDelayMs = 100;

class PreviewSchedule {
  public:
    // `due` runs on the event loop when a preview falls due; by then nothing is
    // pending any more, so `due` may schedule the next one.
    explicit PreviewSchedule(std::function<void()> due, int delay_ms = kPreviewDelayMs);

    void schedule();
    // The preview on the event loop's next turn, without the delay: for a change
    // that comes alone, as a newly loaded image does.
    void schedule_now();
    void cancel();
    bool pending() const { return preview_update_timer.has_value(); }

  private:
    void start(int delay_ms);

    std::function<void()> due_;
    int delay_ms_;
    std::optional<OneShotTimer> preview_update_timer;
};

}  // namespace lumarix
