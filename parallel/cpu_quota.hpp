#pragma once
// The CPU time a control group grants, read from the text of its files. Pure functions over the
// files' contents, so that every form of them can be tested without the files themselves.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumarix {

// The processors a cgroup v2 "cpu.max" line ("<quota> <period>", or "max <period>") allows:
// the quota over the period, rounded up, at least 1. None for "max" or a line that is not of
// that form.
std::optional<int> cpu_max_processors(std::string_view cpu_max);

// The same for cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us; a negative quota is none.
std::optional<int> cfs_quota_processors(std::string_view quota_us, std::string_view period_us);

// The process's own cgroup v2 path, from the "0::<path>" line of /proc/self/cgroup.
std::optional<std::string> cgroup_v2_path(std::string_view proc_self_cgroup);

// The process's cgroup v1 path in the hierarchy that holds the "cpu" controller.
std::optional<std::string> cgroup_v1_cpu_path(std::string_view proc_self_cgroup);

// A cgroup path and each of its ancestors, the path itself first and "/" last: a limit set on
// any of them holds for the process.
std::vector<std::string> cgroup_path_and_ancestors(std::string_view path);

}  // namespace lumarix
