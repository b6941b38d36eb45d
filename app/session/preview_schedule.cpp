/*
 * Holds at most one pending timer, which each new request replaces.
 */
#include "app/session/preview_schedule.hpp"

#include <utility>

namespace lumarix {

PreviewSchedule::PreviewSchedule(std::function<void()> due, int delay_ms)
    : due_(std::move(due)), delay_ms_(delay_ms) {}

void PreviewSchedule::schedule() {
    start(delay_ms_);
}

void PreviewSchedule::schedule_now() {
    start(0);
}

void PreviewSchedule::start(int delay_ms) {
    cancel();
    preview_update_timer = OneShotTimer::start(delay_ms, [this] {
        // Cleared before the callback: done afterwards, it would drop a timer that due_ had just
        // started.
        preview_update_timer.reset();
        due_();
    });
}

void PreviewSchedule::cancel() {
    if (!preview_update_timer) return;
    preview_update_timer->cancel();
    preview_update_timer.reset();
}

}  // namespace lumarix
