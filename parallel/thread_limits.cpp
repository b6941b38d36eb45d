/*
 * Holds the numerical libraries to one thread and works out how many processors the process may
 * use. The count is the smallest figure among the hardware's, the affinity mask's and the control
 * group's. A source that cannot be read gives no figure and leaves the decision to the others, and
 * the count is 1 when none of them gives one.
 */
#include "parallel/thread_limits.hpp"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "parallel/cpu_quota.hpp"

#include <opencv2/core/utility.hpp>

namespace lumarix {

namespace {

std::optional<std::string> file_text(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// The processors in the affinity mask, with a set as large as the kernel's.
std::optional<int> affinity_processors() {
    // The kernel answers EINVAL when the set is smaller than its own mask, so the size doubles
    // from 1024 up to 4194304 processors until the call succeeds. Another error ends the search at
    // once.
    for (int size = 1024; size <= (1 << 22); size *= 2) {
        cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(size));
        if (set == nullptr) return std::nullopt;
        const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
        CPU_ZERO_S(bytes, set);
        const int result = sched_getaffinity(0, bytes, set);
        const int count = CPU_COUNT_S(bytes, set);
        CPU_FREE(set);
        if (result == 0) return count > 0 ? std::optional<int>(count) : std::nullopt;
        if (errno != EINVAL) return std::nullopt;
    }
    return std::nullopt;
}

void keep_smaller(std::optional<int>& limit, std::optional<int> other) {
    if (other && (!limit || *other < *limit)) limit = other;
}

// The smallest CPU quota on the process's control group and its ancestors, if any.
std::optional<int> quota_processors() {
    const auto own = file_text("/proc/self/cgroup");
    if (!own) return std::nullopt;
    std::optional<int> limit;
    if (const auto path = cgroup_v2_path(*own)) {
        for (const char* root : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
            for (const std::string& group : cgroup_path_and_ancestors(*path)) {
                // A group whose file is absent is passed over and the walk goes on to its
                // ancestors. The group "/" makes a doubled slash in the name, which the system
                // reads as one.
                if (const auto text = file_text(root + group + "/cpu.max")) {
                    keep_smaller(limit, cpu_max_processors(*text));
                }
            }
        }
    }
    if (const auto path = cgroup_v1_cpu_path(*own)) {
        for (const char* root :
             {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpuacct,cpu"}) {
            for (const std::string& group : cgroup_path_and_ancestors(*path)) {
                const std::string dir = root + group;
                const auto quota = file_text(dir + "/cpu.cfs_quota_us");
                const auto period = file_text(dir + "/cpu.cfs_period_us");
                if (quota && period) keep_smaller(limit, cfs_quota_processors(*quota, *period));
            }
        }
    }
    return limit;
}

}  // namespace

void set_thread_limit_variables() {
    // setenv needs a terminated string, which a string_view does not promise, hence the copy of
    // the name.
    for (std::string_view name : kThreadLimitVariables) {
        ::setenv(std::string(name).c_str(), "1", 1);
    }
}

void keep_opencv_on_the_calling_thread() {
    cv::setNumThreads(0);
}

int logical_processor_count() {
    const unsigned hardware = std::thread::hardware_concurrency();
    std::optional<int> limit;
    // Zero from the library means the count is unknown, so it sets no limit. With 16 here, 8 in
    // the mask and a quota of 1.5 processors, the result is 2.
    if (hardware > 0) limit = static_cast<int>(std::min<unsigned>(hardware, 1u << 30));
    keep_smaller(limit, affinity_processors());
    keep_smaller(limit, quota_processors());
    return std::max(1, limit.value_or(1));
}

}  // namespace lumarix
