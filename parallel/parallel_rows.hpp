#pragma once
// Runs fn(begin, end) over contiguous row ranges on up to `workers` threads.

#include <algorithm>
#include <functional>
#include <vector>

#include "parallel/task_pool.hpp"

namespace lumarix {

template <class Fn>
void parallel_rows(int rows, int workers, Fn&& fn) {
    const int parts = std::max(1, std::min(workers, rows));
    std::vector<std::function<void()>> tasks;
    tasks.reserve(static_cast<std::size_t>(parts));
    for (int p = 0; p < parts; ++p) {
        const int begin = static_cast<int>(static_cast<long long>(rows) * p / parts);
        const int end = static_cast<int>(static_cast<long long>(rows) * (p + 1) / parts);
        tasks.emplace_back([&fn, begin, end] { fn(begin, end); });
    }
    run_task_pool(tasks);
}

}  // namespace lumarix
