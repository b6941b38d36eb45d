#include "app/session/background_release.hpp"

#include <system_error>
#include <utility>

namespace lumarix {

BackgroundRelease::~BackgroundRelease() {
    for (Release& release : releases_) release.thread.join();
}

void BackgroundRelease::let_go(RgbImage image) {
    if (image.empty()) return;
    // The releases that have ended are joined at once.
    std::erase_if(releases_, [](const Release& release) { return release.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::jthread thread([image = std::move(image), done]() mutable {
            image = RgbImage();
            done->store(true);
        });
        releases_.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        // No thread to be had: the image went here.
    }
}

}  // namespace lumarix
