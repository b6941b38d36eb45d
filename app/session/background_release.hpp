#pragma once
// Large images let go off the interface thread. Giving the memory of a 48 MP
// image back to the system takes some 15 ms, which a load would otherwise spend
// on the interface thread when the image it replaces goes.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "colour/deep_image.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

class BackgroundRelease {
  public:
    BackgroundRelease() = default;
    // Waits for the releases under way.
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Drops this hold on `image` on a thread of its own, which ends then (here when
    // no thread is to be had). Its pixels go there when that is the last hold on them.
    void let_go(RgbImage image);
    void let_go(DeepImage image);

  private:
    template <class Image>
    void let_go_of(Image image);

    struct Release {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Release> releases_;
};

}  // namespace lumarix
