#include "app/session/background_release.hpp"

#include <system_error>
#include <utility>

namespace lumarix {

BackgroundRelease::~BackgroundRelease() {
    for (Release& release : releases_) release.thread.join();
}

void BackgroundRelease::let_go(RgbImage image) {
    let_go_of(std::move(image));
}

void BackgroundRelease::let_go(DeepImage image) {
    let_go_of(std::move(image));
}

template <class Image>
void BackgroundRelease::let_go_of(Image image) {
    if (image.empty()) return;
    // The releases that have ended are joined at once.
    std::erase_if(releases_, [](const Release& release) { return release.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::jthread thread([image = std::move(image), done]() mutable {
            image = Image();
            done->store(true);
        });
        releases_.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        // No thread to be had: the image went here.
    }
}

}  // namespace lumarix
