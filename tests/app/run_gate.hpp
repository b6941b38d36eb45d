#pragma once
// Full runs that a test lets finish one by one. Each run waits, holding its
// inputs, until the test releases it or the run is asked to stop; a released run
// then does the real work (which a stop request ends too), or fails as the test said.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/session/full_runs.hpp"

namespace lumarix::testing {

class RunGate {
  public:
    RunWork work();

    // Waits (running the event loop) until `count` runs have started.
    bool wait_for_started(std::size_t count);
    // Lets run `index` (0 for the first started) go on; with `failure`, it throws
    // std::runtime_error with that message instead of working.
    void release(std::size_t index, std::optional<std::string> failure = std::nullopt);
    // Whether run `index` ended because it was asked to stop, at the gate or in the real work.
    bool stopped(std::size_t index) const;
    std::size_t started() const;

  private:
    struct Run {
        bool released = false;
        bool stopped = false;
        std::optional<std::string> failure;
    };
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<Run> runs_;
};

}  // namespace lumarix::testing
