/*
 * Runs small counting jobs through run_encode_jobs to pin what callers rely on: an index is handed
 * out exactly once, a thread's state is made before its jobs and passed to them, and an exception
 * leaves the call only after the remaining jobs. The counters are shared between threads, so they
 * are atomic, and they are read once the call has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "export/encode_jobs.hpp"

namespace lumarix {
namespace {

TEST(EncodeJobs, EveryJobRunsOnceAndEachThreadMakesItsStateOnce) {
    for (const int workers : {1, 2, 5, 40}) {
        std::vector<std::atomic<int>> runs(37);
        std::atomic<int> states{0};
        run_encode_jobs(
            runs.size(), workers, [&] { return ++states; },
            [&](int&, std::size_t job) { ++runs[job]; });
        for (std::size_t j = 0; j < runs.size(); ++j) EXPECT_EQ(runs[j], 1) << j;
        EXPECT_GE(states, 1);
        // 40 workers with 37 jobs may make at most 37 states.
        EXPECT_LE(states, std::min(workers, 37)) << workers;
    }
}

// The failure is rethrown once every other job has run: the threads that did not fail take them.
TEST(EncodeJobs, AFailedJobIsRethrownAfterTheOthersHaveRun) {
    std::atomic<int> done{0};
    EXPECT_THROW(run_encode_jobs(
                     20, 4, [] { return 0; },
                     [&](int&, std::size_t job) {
                         if (job == 3) throw std::runtime_error("job 3");
                         ++done;
                     }),
                 std::runtime_error);
    // Job 3 throws before it counts, which leaves 19 of the 20.
    EXPECT_EQ(done, 19);
}

TEST(EncodeJobs, NoCountMeansTheLogicalProcessors) {
    EXPECT_EQ(encode_workers(0), logical_processor_count());
    EXPECT_EQ(encode_workers(-1), logical_processor_count());
    EXPECT_EQ(encode_workers(3), 3);
}

}  // namespace
}  // namespace lumarix
