#pragma once
// Shares the numbered jobs of an encoder among worker threads.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "parallel/task_pool.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

// The worker count an encoder uses when asked for `requested`: the logical processors for 0 or
// less.
inline int encode_workers(int requested) {
    return requested > 0 ? requested : logical_processor_count();
}

// Runs job(state, j) for every j in [0, jobs) on up to encode_workers(workers) threads, the
// calling thread among them. Each thread makes its own state with make_state() before its
// first job. Which thread runs a job never matters to a caller whose jobs write only their own
// results. A failed job ends its thread's share; the first failure is rethrown once every
// thread has finished (see run_task_pool).
template <class MakeState, class Job>
void run_encode_jobs(std::size_t jobs, int workers, MakeState make_state, Job job) {
    const std::size_t threads = std::min(jobs, static_cast<std::size_t>(encode_workers(workers)));
    std::atomic<std::size_t> next{0};
    std::vector<std::function<void()>> tasks(threads, [&] {
        auto state = make_state();
        for (std::size_t j; (j = next.fetch_add(1)) < jobs;) job(state, j);
    });
    run_task_pool(tasks);
}

}  // namespace lumarix
