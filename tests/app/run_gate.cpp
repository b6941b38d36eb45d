/*
 * Each call of the returned function adds its own entry to a shared list and blocks on one
 * condition variable. The test's thread finds that entry by its start order and sets its flags
 * under the same mutex.
 */
#include "tests/app/run_gate.hpp"

#include <stdexcept>

#include <QTest>

#include "matching/run_stop.hpp"

namespace lumarix::testing {

RunWork RunGate::work() {
    return [this](const RunInputs& inputs, const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        // Kept as an index, since a later run's emplace_back can move the entries.
        const std::size_t index = runs_.size();
        runs_.emplace_back();
        changed_.notify_all();
        changed_.wait(lock, stop, [&] { return runs_[index].released; });
        if (!runs_[index].released) {
            runs_[index].stopped = true;
            throw RunStopped();
        }
        if (runs_[index].failure) throw std::runtime_error(*runs_[index].failure);
        // The lock is dropped for the long work, so other runs can start and the test can still
        // query or release.
        lock.unlock();
        try {
            return match_at_full_resolution(inputs, stop);
        } catch (const RunStopped&) {
            const std::lock_guard relock(mutex_);
            runs_[index].stopped = true;
            throw;
        }
    };
}

bool RunGate::wait_for_started(std::size_t count) {
    return QTest::qWaitFor([&] { return started() >= count; }, 30000);
}

void RunGate::release(std::size_t index, std::optional<std::string> failure) {
    const std::lock_guard lock(mutex_);
    runs_.at(index).released = true;
    runs_.at(index).failure = std::move(failure);
    changed_.notify_all();
}

bool RunGate::stopped(std::size_t index) const {
    const std::lock_guard lock(mutex_);
    return runs_.at(index).stopped;
}

std::size_t RunGate::started() const {
    const std::lock_guard lock(mutex_);
    return runs_.size();
}

}  // namespace lumarix::testing
