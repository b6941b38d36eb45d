#pragma once
// Work on files in the background: decoding an image that is being loaded, and
// encoding and writing one that is being saved.
//
// Each job gets its own thread. Its work runs there and returns what to do with
// its outcome, which then runs on the interface thread, in the order the jobs
// end, through the same kind of mailbox as the full runs' notices. A job may be
// asked to stop; whether and when it does is its work's to say.
//
// Destroying BackgroundJobs asks the jobs made to stop on closing to stop, waits
// for every thread (a save under way is finished, never left half-written) and
// drops what was still to be delivered.

#include <cstdint>
#include <functional>
#include <map>
#include <stop_token>
#include <thread>

#include "app/toolkit/ui_mailbox.hpp"

namespace lumarix {

class BackgroundJobs {
  public:
    // Runs on the interface thread once its job has ended.
    using Delivery = std::function<void()>;
    // Runs on the job's thread; it must not throw.
    using Work = std::function<Delivery(const std::stop_token& stop)>;
    enum class OnClosing { stop, finish };

    // Make it on the interface thread: that is where deliveries run.
    BackgroundJobs() = default;
    ~BackgroundJobs();
    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    // Starts `work` on a thread of its own; the number that names the job. When no
    // thread can be started, the work runs here and its delivery follows on the
    // event loop all the same.
    std::uint64_t start(Work work, OnClosing closing);
    // Asks job `job` to stop; nothing when it has ended.
    void stop(std::uint64_t job);
    // Jobs whose delivery has not run yet.
    std::size_t in_progress() const { return jobs_.size(); }

  private:
    struct Job {
        std::jthread thread;
        OnClosing closing = OnClosing::stop;
    };
    void deliver(std::uint64_t job, const Delivery& delivery);

    UiMailbox mailbox_;
    std::map<std::uint64_t, Job> jobs_;
    std::uint64_t started_ = 0;
};

}  // namespace lumarix
