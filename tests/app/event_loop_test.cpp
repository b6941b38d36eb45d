/*
 * Tests the two ways of putting work on the interface thread's event loop: a one-shot timer owned
 * by its handle, and a mailbox that other threads post into. In both, nothing runs until events
 * are processed, and destroying the owner drops what is still waiting. To show that something does
 * not happen, a test starts a second, witness timer and waits for that one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "app/toolkit/one_shot_timer.hpp"
#include "app/toolkit/ui_mailbox.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

using testing::process_events_until;

// Even a delay of zero goes through the event loop, so start() returns before the callback has
// run.
TEST(OneShotTimer, FiresOnceOnTheEventLoop) {
    int fired = 0;
    OneShotTimer timer = OneShotTimer::start(0, [&] { ++fired; });
    EXPECT_TRUE(timer.pending());
    EXPECT_EQ(fired, 0);  // not before the event loop runs
    ASSERT_TRUE(process_events_until([&] { return fired > 0; }));
    // Further passes give a repeating timer the chance to fire again and fail the count.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.pending());
}

TEST(OneShotTimer, ACancelledTimerNeverFires) {
    int cancelled_fired = 0;
    int witness_fired = 0;
    OneShotTimer cancelled = OneShotTimer::start(0, [&] { ++cancelled_fired; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.pending());
    // A second timer started after it fires: once it has, the first had its chance.
    OneShotTimer witness = OneShotTimer::start(0, [&] { ++witness_fired; });
    ASSERT_TRUE(process_events_until([&] { return witness_fired > 0; }));
    EXPECT_EQ(cancelled_fired, 0);
    cancelled.cancel();  // a second cancel is harmless
}

TEST(OneShotTimer, DroppingOrReplacingTheHandleCancels) {
    int dropped_fired = 0;
    int replaced_fired = 0;
    int kept_fired = 0;
    {
        // The handle goes out of scope at once, and its destructor must cancel the timer.
        OneShotTimer dropped = OneShotTimer::start(0, [&] { ++dropped_fired; });
    }
    std::optional<OneShotTimer> slot = OneShotTimer::start(0, [&] { ++replaced_fired; });
    // Assigning over a live handle must cancel the old timer first. The new one doubles as the
    // witness for both earlier ones.
    slot = OneShotTimer::start(0, [&] { ++kept_fired; });
    ASSERT_TRUE(process_events_until([&] { return kept_fired > 0; }));
    EXPECT_EQ(dropped_fired, 0);
    EXPECT_EQ(replaced_fired, 0);
}

// The callback destroys the handle of the timer that is calling it. The timer must therefore not
// rely on the handle once the callback has begun.
TEST(OneShotTimer, MayBeCancelledFromItsOwnCallback) {
    std::optional<OneShotTimer> slot;
    bool fired = false;
    slot = OneShotTimer::start(0, [&] {
        fired = true;
        slot->cancel();
        slot.reset();
    });
    ASSERT_TRUE(process_events_until([&] { return fired; }));
    EXPECT_FALSE(slot.has_value());
}

TEST(UiMailbox, CallbacksFromOtherThreadsRunOnTheInterfaceThreadInPostingOrder) {
    const std::thread::id ui_thread = std::this_thread::get_id();
    UiMailbox mailbox;
    std::vector<int> order;
    bool all_on_ui_thread = true;
    constexpr int kCount = 50;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) {
            // The index is captured by value because the loop variable has moved on by the time
            // the callback runs. The rest is captured by reference and outlives the callbacks.
            mailbox.post([&, i] {
                all_on_ui_thread = all_on_ui_thread && std::this_thread::get_id() == ui_thread;
                order.push_back(i);
            });
        }
    });
    // After the join all 50 callbacks are posted and the worker is gone, so reading the vector
    // here cannot race with it.
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs before the event loop does
    ASSERT_TRUE(process_events_until([&] { return order.size() == kCount; }));
    EXPECT_TRUE(all_on_ui_thread);
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(order[i], i);
}

// The post is complete before the mailbox is destroyed, so the callback is surely waiting at that
// moment and must be discarded with it.
TEST(UiMailbox, CallbacksWaitingWhenTheMailboxGoesAreDropped) {
    bool ran = false;
    {
        UiMailbox mailbox;
        std::thread([&] { mailbox.post([&] { ran = true; }); }).join();
    }
    bool later = false;
    OneShotTimer witness = OneShotTimer::start(0, [&] { later = true; });
    ASSERT_TRUE(process_events_until([&] { return later; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace lumarix
