// Images let go off the interface thread: which thread gives their memory back.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "app/session/background_release.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

// Allocates pixels as OpenCV's own allocator does and notes the thread that
// gives them back.
class FreeingThread : public cv::MatAllocator {
  public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* given, size_t* step,
                           cv::AccessFlag, cv::UMatUsageFlags) const override {
        size_t total = CV_ELEM_SIZE(type);
        // Steps are filled from the innermost dimension outwards: for 600 rows of 800 three-byte
        // pixels, step[1] is 3, step[0] is 2400 and the total is 1440000 bytes.
        for (int i = dims - 1; i >= 0; --i) {
            if (step) step[i] = total;
            total *= static_cast<size_t>(sizes[i]);
        }
        auto* u = new cv::UMatData(this);
        u->data = u->origdata =
            given ? static_cast<uchar*>(given) : static_cast<uchar*>(cv::fastMalloc(total));
        u->size = total;
        // Memory handed in by the caller is marked so that deallocate leaves it alone and frees
        // only what was allocated here.
        if (given) u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override {
        return u != nullptr;
    }
    void deallocate(cv::UMatData* u) const override {
        if (!u) return;
        // The pixels are given back before the thread is noted, so whoever sees an id in freed_on_
        // knows that the memory has already gone.
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) cv::fastFree(u->origdata);
        delete u;
        {
            const std::lock_guard lock(mutex_);
            freed_on_ = std::this_thread::get_id();
        }
        freed_.notify_all();
    }

    // An image whose pixels this allocator holds.
    RgbImage image(int rows, int cols) const {
        cv::Mat pixels;
        // The allocator must be set before create(), which is what allocates the pixels. The cast
        // is needed because Mat holds a non-const pointer, while the allocation methods called
        // through it are const.
        pixels.allocator = const_cast<FreeingThread*>(this);
        pixels.create(rows, cols, CV_8UC3);
        pixels.setTo(cv::Scalar(40, 90, 160));
        return RgbImage::adopt(std::move(pixels));
    }
    // The samples of a deep file, held by this allocator.
    DeepImage deep(int rows, int cols) const {
        cv::Mat pixels;
        pixels.allocator = const_cast<FreeingThread*>(this);
        pixels.create(rows, cols, CV_16UC3);
        pixels.setTo(cv::Scalar(40, 90, 160));
        return DeepImage::adopt(std::move(pixels));
    }
    // The thread that gave the pixels back, once it has (within ten seconds).
    std::optional<std::thread::id> freed_on() const {
        std::unique_lock lock(mutex_);
        // The predicate covers a release that happened before the wait began. After ten seconds
        // without one the result is empty, which the tests report as a failure instead of hanging.
        freed_.wait_for(lock, std::chrono::seconds(10), [this] { return freed_on_.has_value(); });
        return freed_on_;
    }
    bool freed() const {
        const std::lock_guard lock(mutex_);
        return freed_on_.has_value();
    }

  private:
    // Mutable because OpenCV's interface makes deallocate const, and it has to record the thread.
    mutable std::mutex mutex_;
    mutable std::condition_variable freed_;
    mutable std::optional<std::thread::id> freed_on_;
};

TEST(BackgroundRelease, ThePixelsGoOnItsThreadWhenItHeldTheLastHold) {
    struct Case {
        const char* what;
        bool also_held_here;
    };
    for (const Case c : {Case{"the last hold", false}, Case{"another hold kept", true}}) {
        SCOPED_TRACE(c.what);
        // The allocator is declared before the release and the images, so it outlives them: their
        // pixels go back through a pointer to it.
        const FreeingThread allocator;
        BackgroundRelease release;
        std::optional<RgbImage> kept;
        {
            RgbImage image = allocator.image(600, 800);
            // The copy shares the pixels, so handing over the other image must not free them.
            if (c.also_held_here) kept = image;
            release.let_go(std::move(image));
        }
        if (c.also_held_here) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its turn went by
            EXPECT_FALSE(allocator.freed());
            // The last row is read, and its third channel must still be the 160 that the
            // allocator's image was filled with.
            EXPECT_EQ((*kept).row(599)[2], 160);  // still whole
            kept.reset();
            // The reset drops the last hold on this thread, so the pixels must be gone at once and
            // no waiting is needed before the check.
            ASSERT_TRUE(allocator.freed());
            EXPECT_EQ(*allocator.freed_on(), std::this_thread::get_id());
        } else {
            const std::optional<std::thread::id> on = allocator.freed_on();
            ASSERT_TRUE(on.has_value());
            EXPECT_NE(*on, std::this_thread::get_id());
        }
    }
}

TEST(BackgroundRelease, TheReleasesUnderWayEndWithIt) {
    const FreeingThread allocator;
    {
        BackgroundRelease release;
        for (int i = 0; i < 3; ++i) release.let_go(allocator.image(10, 10));
    }
    // freed() does not wait, so this holds only if the destructor at the end of the block above
    // let the releases finish before returning.
    EXPECT_TRUE(allocator.freed());
}

TEST(BackgroundRelease, ATargetLoadLetsTheOneItReplacesGoOffTheInterfaceThread) {
    struct Case {
        const char* what;
        bool deep;  // the allocator holds the deep samples kept beside the 8-bit image
    };
    for (const Case c : {Case{"the 8-bit image", false}, Case{"a deep file's samples", true}}) {
        SCOPED_TRACE(c.what);
        const FreeingThread allocator;
        testing::Workflow flow;
        if (c.deep) {
            // Only the deep samples come from the noting allocator here. The 8-bit image beside
            // them uses OpenCV's own, so the thread noted is the one that freed the samples.
            flow.images().load_target(test::veined_rgb(100, 120, 3), {}, {}, {},
                                      allocator.deep(1000, 1200));
        } else {
            flow.images().load_target(allocator.image(1000, 1200));
        }
        flow.load_target(test::veined_rgb(300, 400, 2));
        // The new target is 400 columns wide against 1200 or 120 before, which proves the
        // replacement took place before the old pixels are asked about.
        ASSERT_EQ(flow.images().tgt().cols(), 400);
        EXPECT_TRUE(flow.images().tgt_deep().empty());
        const std::optional<std::thread::id> on = allocator.freed_on();
        ASSERT_TRUE(on.has_value());
        EXPECT_NE(*on, std::this_thread::get_id());
    }
}

}  // namespace
}  // namespace lumarix
