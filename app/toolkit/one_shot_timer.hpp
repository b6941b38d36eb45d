#pragma once
// A one-shot event-loop timer that can be cancelled before it fires. The handle
// owns the timer: destroying the handle cancels a timer that has not fired.

#include <functional>
#include <memory>

#include <QPointer>
#include <QTimer>

namespace lumarix {

class OneShotTimer {
  public:
    // Calls `callback` once on this thread's event loop after `milliseconds`.
    static OneShotTimer start(int milliseconds, std::function<void()> callback);

    OneShotTimer(OneShotTimer&&) noexcept = default;
    OneShotTimer& operator=(OneShotTimer&& other) noexcept;
    ~OneShotTimer();

    // Stops the timer; its callback never runs. Harmless after it fired.
    void cancel();
    bool pending() const;

  private:
    explicit OneShotTimer(std::unique_ptr<QTimer> timer) : timer_(std::move(timer)) {}
    std::unique_ptr<QTimer> timer_;
};

}  // namespace lumarix
