#pragma once
// A pool for one run: up to one worker thread per task, all started together, all joined before
// the pool returns. The calling thread works too. Each task runs exactly once, on whichever
// thread takes it; since tasks share nothing, which thread runs which task never changes a
// result.
//
// A worker that cannot be started (the system refuses a thread: a process limit, too little
// memory for its stack) is not an error: the tasks are shared among the threads that did start,
// down to the calling thread alone.
//
// No task is ever cancelled: when tasks fail, the failure of the task that finished first is
// rethrown, and only after every other task has finished.

#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace lumarix {

// Starts a thread running `body`; throws (std::system_error) when the thread cannot be started.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

inline std::thread start_system_thread(std::function<void()> body) {
    return std::thread(std::move(body));
}

inline void run_task_pool(const std::vector<std::function<void()>>& tasks,
                          const ThreadStarter& start_thread = start_system_thread) {
    const std::size_t n = tasks.size();
    std::vector<std::exception_ptr> failure(n);
    std::vector<long> finished_as(n, -1);
    std::atomic<long> finish_counter{0};
    std::atomic<std::size_t> next_task{0};

    const auto work = [&] {
        for (std::size_t i; (i = next_task.fetch_add(1)) < n;) {
            try {
                tasks[i]();
            } catch (...) {
                failure[i] = std::current_exception();
            }
            finished_as[i] = finish_counter.fetch_add(1);
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(n > 0 ? n - 1 : 0);
    for (std::size_t i = 1; i < n; ++i) {
        try {
            workers.push_back(start_thread(work));
        } catch (const std::system_error&) {
            break;  // go on with the workers that started
        }
    }
    work();  // the calling thread takes tasks too, and all of them when no worker started
    for (std::thread& t : workers) t.join();

    std::size_t first = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (failure[i] && (first == n || finished_as[i] < finished_as[first])) first = i;
    }
    if (first != n) std::rethrow_exception(failure[first]);
}

}  // namespace lumarix
