/*
 * Turns control-group text that the caller has already read into either a processor count or the
 * group paths to look for limits on. The two quota readers cut out their numbers differently but
 * share one rounding rule, and the two path readers share one line splitter. Text in an unexpected
 * form gives an empty optional, so a caller can treat it as no limit. The last function expands a
 * path that was found into the groups whose quotas count.
 */
#include "parallel/cpu_quota.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

namespace lumarix {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// A whole field as a signed integer, or none.
std::optional<std::int64_t> integer(std::string_view s) {
    // Trimming comes first because from_chars skips no leading blanks and a file's text usually
    // ends in a newline. The end check below then refuses a partly numeric field such as "100x".
    s = trimmed(s);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

std::optional<int> processors_of(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Rounds up without adding to the quota first, which could overflow near the top of the range:
    // 150000 over 100000 is 1 with a remainder, so 2, and 50000 over 100000 is 0 with a remainder,
    // so 1.
    const std::int64_t whole = quota / period + (quota % period != 0 ? 1 : 0);
    if (whole > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(whole);
}

// Each line of the text, without its end.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// The "<id>:<controllers>:<path>" fields of one /proc/self/cgroup line.
struct CgroupLine {
    std::string_view controllers, path;
};

std::optional<CgroupLine> fields_of(std::string_view line) {
    const std::size_t first = line.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // Only the first two colons separate fields, so a path that holds colons itself stays whole.
    const std::string_view path = trimmed(line.substr(second + 1));
    if (path.empty() || path.front() != '/') return std::nullopt;
    return CgroupLine{line.substr(first + 1, second - first - 1), path};
}

}  // namespace

std::optional<int> cpu_max_processors(std::string_view cpu_max) {
    cpu_max = trimmed(cpu_max);
    const std::size_t space = cpu_max.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quota = cpu_max.substr(0, space);
    const auto period = integer(cpu_max.substr(space + 1));
    if (quota == "max" || !period) return std::nullopt;
    const auto q = integer(quota);
    if (!q) return std::nullopt;
    return processors_of(*q, *period);
}

std::optional<int> cfs_quota_processors(std::string_view quota_us, std::string_view period_us) {
    const auto quota = integer(quota_us);
    const auto period = integer(period_us);
    if (!quota || !period) return std::nullopt;
    return processors_of(*quota, *period);
}

std::optional<std::string> cgroup_v2_path(std::string_view proc_self_cgroup) {
    std::optional<std::string> found;
    for_each_line(proc_self_cgroup, [&](std::string_view line) {
        // The visitor cannot stop the walk, so once a path is found the later lines are passed
        // over here.
        if (found || line.substr(0, 3) != "0::") return;
        if (const auto fields = fields_of(line)) found = std::string(fields->path);
    });
    return found;
}

std::optional<std::string> cgroup_v1_cpu_path(std::string_view proc_self_cgroup) {
    std::optional<std::string> found;
    for_each_line(proc_self_cgroup, [&](std::string_view line) {
        const auto fields = fields_of(line);
        if (found || !fields) return;
        bool has_cpu = false;
        for_each_line(fields->controllers, [&](std::string_view list) {
            while (!list.empty()) {
                const std::size_t comma = list.find(',');
                // Whole list items are compared, so "cpuacct" or "cpuset" does not count as "cpu",
                // while "cpu,cpuacct" does.
                if (list.substr(0, comma) == "cpu") has_cpu = true;
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
        });
        if (has_cpu) found = std::string(fields->path);
    });
    return found;
}

std::vector<std::string> cgroup_path_and_ancestors(std::string_view path) {
    std::vector<std::string> paths;
    std::string p(trimmed(path));
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p.empty() || p.front() != '/') return {"/"};
    for (;;) {
        paths.push_back(p);
        if (p == "/") break;
        const std::size_t slash = p.rfind('/');
        // Cutting at the last slash takes "/a/b" to "/a"; when that slash is the first character
        // it is kept, so "/a" becomes "/" and the loop ends.
        p.erase(slash == 0 ? 1 : slash);
    }
    return paths;
}

}  // namespace lumarix
