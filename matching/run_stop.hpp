#pragma once
// Stopping a full run from outside: the caller holds a std::stop_source and hands
// its token to the run. The workers look at it between groups of rows and end
// the run with RunStopped; a run that is never asked to stop is not affected.

#include <stdexcept>
#include <stop_token>

namespace lumarix {

// The run ended early because it was asked to stop. No image is returned.
class RunStopped : public std::runtime_error {
  public:
    RunStopped() : std::runtime_error("the run was stopped") {}
};

inline void throw_if_stopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw RunStopped();
}

}  // namespace lumarix
