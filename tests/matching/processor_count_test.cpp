// The processors a run may use: the control group files' text, and the affinity mask of a
// process pinned to fewer processors than the machine has.

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "parallel/cpu_quota.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {
namespace {

struct CpuMaxCase {
    const char* text;
    std::optional<int> processors;
};

// The text is a quota and a period, and the result is their quotient rounded up, so 100001 over
// 100000 already gives 2. No value comes back for "max", a missing or malformed number, a quota of
// zero or less, or a zero period, which could not be divided by.
TEST(CpuQuota, CpuMaxLines) {
    const CpuMaxCase cases[] = {
        {"max 100000\n", std::nullopt}, {"max", std::nullopt},        {"200000 100000\n", 2},
        {"150000 100000", 2},  // a part of a processor counts as one
        {"50000 100000\n", 1},          {"100001 100000", 2},         {"1600000 100000", 16},
        {"  300000   100000  ", 3},     {"", std::nullopt},           {"100000", std::nullopt},
        {"abc 100000", std::nullopt},   {"100000 abc", std::nullopt}, {"0 100000", std::nullopt},
        {"-1 100000", std::nullopt},    {"100000 0", std::nullopt},   {"12x 100000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cpu_max_processors(c.text), c.processors) << c.text;
}

// Here quota and period come from separate texts, and a quota of -1 means no limit. Rounding is
// upward again: 250000 / 100000 = 2.5 gives 3, and 1000 / 100000 still gives 1.
TEST(CpuQuota, CfsQuotaFiles) {
    struct Case {
        const char *quota, *period;
        std::optional<int> processors;
    };
    const Case cases[] = {
        {"-1\n", "100000\n", std::nullopt},
        {"400000\n", "100000\n", 4},
        {"250000", "100000", 3},
        {"1000", "100000", 1},
        {"", "100000", std::nullopt},
        {"400000", "", std::nullopt},
        {"400000", "0", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cfs_quota_processors(c.quota, c.period), c.processors) << c.quota << c.period;
    }
}

// Each line reads hierarchy:controllers:path. The v2 path is on the line with number 0 and no
// controllers; the v1 path is on the line whose comma-separated list holds "cpu" as a whole entry,
// so cpuacct and cpuset alone do not match. Line order does not matter.
TEST(CpuQuota, OwnGroupFromProcSelfCgroup) {
    struct Case {
        const char* text;
        std::optional<std::string> v2, v1_cpu;
    };
    const Case cases[] = {
        {"0::/user.slice/session-3.scope\n", "/user.slice/session-3.scope", std::nullopt},
        {"0::/\n", "/", std::nullopt},
        {"12:pids:/a\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/x\n0::/y\n", "/y", "/docker/abc"},
        {"3:cpuacct,cpu:/k8s/pod1\n", std::nullopt, "/k8s/pod1"},
        {"2:cpuacct:/only-acct\n5:cpuset:/set\n", std::nullopt, std::nullopt},
        {"1:cpu:/\n0::/\n", "/", "/"},
        {"", std::nullopt, std::nullopt},
        {"garbage\n0:/missing-colon\n", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cgroup_v2_path(c.text), c.v2) << c.text;
        EXPECT_EQ(cgroup_v1_cpu_path(c.text), c.v1_cpu) << c.text;
    }
}

// The list runs from the group itself up to the root, since a limit set on an ancestor binds its
// descendants too. A trailing slash is dropped, and an empty path counts as the root.
TEST(CpuQuota, AGroupAndItsAncestors) {
    using Paths = std::vector<std::string>;
    EXPECT_EQ(cgroup_path_and_ancestors("/a/b/c"), (Paths{"/a/b/c", "/a/b", "/a", "/"}));
    EXPECT_EQ(cgroup_path_and_ancestors("/a/"), (Paths{"/a", "/"}));
    EXPECT_EQ(cgroup_path_and_ancestors("/"), (Paths{"/"}));
    EXPECT_EQ(cgroup_path_and_ancestors(""), (Paths{"/"}));
}

// The count a child process sees once pinned to the first `pinned` processors it may use.
int count_when_pinned_to(int pinned) {
    // Pinning happens in a child so that the test process keeps its own mask. The count travels
    // back as the exit status, which holds only 0 to 255; 200 and 201 report a failed setup. The
    // child leaves through _exit, so it never returns into the test runner.
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t allowed, chosen;
        CPU_ZERO(&chosen);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) _exit(200);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < pinned; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        if (taken != pinned || sched_setaffinity(0, sizeof chosen, &chosen) != 0) _exit(201);
        _exit(logical_processor_count());
    }
    int status = 0;
    // The fork result is tested first, because waitpid with -1 would wait for any child. A child
    // ended by a signal has no exit status and also gives -1.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(ProcessorCount, FollowsTheAffinityMask) {
    const int all = logical_processor_count();
    ASSERT_GE(all, 1);
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    EXPECT_LE(all, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(count_when_pinned_to(1), 1);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) >= 2) {
        // The expectation is capped at the unpinned count, which may already be 1 although the
        // mask allows two processors.
        EXPECT_EQ(count_when_pinned_to(2), std::min(2, all));
    }
}

}  // namespace
}  // namespace lumarix
