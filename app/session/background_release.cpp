#include "app/session/background_release.hpp"

#include <system_error>
#include <utility>

namespace lumarix {

BackgroundRelease::BackgroundRelease() {
    try {
        thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
    } catch (const std::system_error&) {
        // No thread to be had: images are let go where they are given.
    }
}

BackgroundRelease::~BackgroundRelease() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void BackgroundRelease::let_go(RgbImage image) {
    if (!thread_.joinable()) return;  // `image` goes here
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(image));
    }
    wake_.notify_one();
}

void BackgroundRelease::run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [this] { return !waiting_.empty(); })) {
        std::vector<RgbImage> going;
        going.swap(waiting_);
        lock.unlock();
        going.clear();
        lock.lock();
    }
}

}  // namespace lumarix
