#pragma once
// The environment variables that hold the numerical libraries' own thread pools
// to one thread, so that the strips are the only source of parallelism.

#include <array>
#include <string_view>

namespace lumarix {

inline constexpr std::array<std::string_view, 5> kThreadLimitVariables = {
    "OMP_NUM_THREADS", "MKL_NUM_THREADS", "OPENBLAS_NUM_THREADS", "NUMEXPR_NUM_THREADS",
    "VECLIB_MAXIMUM_THREADS"};

// Sets each variable to "1", in this order, replacing any earlier value. Call it
// at program start, before any image work and before any thread exists.
void set_thread_limit_variables();

// Makes OpenCV run its own parallel loops (colour conversion, resizing, codecs) on the calling
// thread. OpenCV's thread pool is not ours to size: it would compete with the strips, and when
// the system refuses it a thread it ends the process instead of going on with fewer. Call it
// at program start, before any image work.
void keep_opencv_on_the_calling_thread();

// The number of processors this process may use, at least 1: the logical processors, fewer when
// its affinity mask allows fewer, and fewer again when its control group's CPU quota (cgroup v2
// cpu.max, or v1 cpu.cfs_quota_us over cpu.cfs_period_us, of its own group or an ancestor)
// grants fewer, rounded up. The default worker count everywhere.
int logical_processor_count();

}  // namespace lumarix
