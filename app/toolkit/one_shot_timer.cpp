/*
 * Runs a callback once through a QTimer that the handle owns. Assigning to a handle first cancels
 * the timer it held, and destruction cancels too, so the handle must be kept for as long as the
 * callback is wanted.
 */
#include "app/toolkit/one_shot_timer.hpp"

namespace lumarix {

OneShotTimer OneShotTimer::start(int milliseconds, std::function<void()> callback) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(callback));
    timer->start(milliseconds);
    return OneShotTimer(std::move(timer));
}

OneShotTimer& OneShotTimer::operator=(OneShotTimer&& other) noexcept {
    if (this != &other) {
        cancel();
        timer_ = std::move(other.timer_);
    }
    return *this;
}

OneShotTimer::~OneShotTimer() {
    cancel();
}

void OneShotTimer::cancel() {
    // The handle is empty after a move or an earlier cancel.
    if (!timer_) return;
    timer_->stop();
    // The callback may be the one cancelling: let the timer go once it returns.
    timer_.release()->deleteLater();
}

bool OneShotTimer::pending() const {
    return timer_ && timer_->isActive();
}

}  // namespace lumarix
