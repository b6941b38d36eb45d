/*
 * Tells a decoder how long a side it may take and how much memory it can count on. The memory
 * figure is the smaller of two kernel readings, or the one that could be read. Nothing is cached,
 * so each call reads the files again.
 */
#include "export/decode_limits.hpp"

#include <algorithm>
#include <fstream>
#include <string>

namespace lumarix {

namespace {

std::optional<std::uint64_t> meminfo_available() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (in >> key >> kib) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return kib * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> read_number(const char* path) {
    std::ifstream in(path);
    std::uint64_t value = 0;
    if (in >> value) return value;
    return std::nullopt;  // missing, or "max"
}

}  // namespace

std::int64_t max_decoded_side(FileType kind) {
    // OpenCV's own reader refuses a side over 2^20 for the other kinds.
    return format_side_limit(kind).value_or(std::int64_t{1} << 20);
}

std::optional<std::uint64_t> free_memory_now() {
    std::optional<std::uint64_t> free = meminfo_available();
    const auto limit = read_number("/sys/fs/cgroup/memory.max");
    const auto used = read_number("/sys/fs/cgroup/memory.current");
    if (limit && used) {
        // A group over its limit leaves 0; the unsigned difference would wrap round to a huge
        // number.
        const std::uint64_t left = *limit > *used ? *limit - *used : 0;
        free = free ? std::min(*free, left) : left;
    }
    return free;
}

}  // namespace lumarix
