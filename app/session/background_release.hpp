#pragma once
// Large images let go off the interface thread. Giving the memory of a 48 MP
// image back to the system takes some 15 ms, which a load would otherwise spend
// on the interface thread when the image it replaces goes.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "colour/rgb_image.hpp"

namespace lumarix {

class BackgroundRelease {
  public:
    BackgroundRelease();
    // Waits for the release under way; what is still waiting goes here.
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Drops this hold on `image` on the release thread (here when there is no such
    // thread). Its pixels go there when that is the last hold on them.
    void let_go(RgbImage image);

  private:
    void run(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::vector<RgbImage> waiting_;
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace lumarix
