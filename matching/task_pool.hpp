#pragma once
// A pool for one run: one worker thread per task, all started together, all
// joined before the pool returns. No task is ever cancelled: when tasks fail,
// the failure of the task that finished first is rethrown, and only after every
// other task has finished.

#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace lumarix {

inline void run_task_pool(const std::vector<std::function<void()>>& tasks) {
    const std::size_t n = tasks.size();
    std::vector<std::exception_ptr> failure(n);
    std::vector<long> finished_as(n, -1);
    std::atomic<long> finish_counter{0};

    const auto run = [&](std::size_t i) {
        try {
            tasks[i]();
        } catch (...) {
            failure[i] = std::current_exception();
        }
        finished_as[i] = finish_counter.fetch_add(1);
    };

    std::vector<std::thread> workers;
    workers.reserve(n);
    std::exception_ptr start_failure;
    for (std::size_t i = 1; i < n; ++i) {
        try {
            workers.emplace_back(run, i);
        } catch (...) {
            start_failure = std::current_exception();
            break;
        }
    }
    if (!start_failure && n > 0) run(0);  // the calling thread takes the first task
    for (std::thread& t : workers) t.join();
    if (start_failure) std::rethrow_exception(start_failure);

    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (failure[i] && (first == n || finished_as[i] < finished_as[first])) first = i;
    }
    if (first != n) std::rethrow_exception(failure[first]);
}

}  // namespace lumarix
