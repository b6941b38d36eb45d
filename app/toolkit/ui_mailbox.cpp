#include "app/toolkit/ui_mailbox.hpp"

#include <utility>

#include <QMetaObject>

namespace lumarix {

UiMailbox::~UiMailbox() {
    const std::lock_guard lock(mutex_);
    waiting_.clear();
}

void UiMailbox::post(std::function<void()> callback) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(callback));
    }
    // One queued call per callback: each call runs the oldest one waiting.
    QMetaObject::invokeMethod(this, "deliver_one", Qt::QueuedConnection);
}

void UiMailbox::deliver_one() {
    std::function<void()> callback;
    {
        const std::lock_guard lock(mutex_);
        if (waiting_.empty()) return;
        callback = std::move(waiting_.front());
        waiting_.pop_front();
    }
    callback();
}

}  // namespace lumarix
