/*
 * Divides the rows into contiguous strips whose heights add up to rows.
 */
#include "matching/strip_plan.hpp"

#include <algorithm>

namespace lumarix {

std::vector<StripSpan> plan_strips(int rows, int workers, int min_rows) {
    const int n = std::max(1, std::min(workers, rows / min_rows));
    std::vector<StripSpan> plan;
    plan.reserve(static_cast<std::size_t>(n));
    int next = 0;
    for (int i = 0; i < n; ++i) {
        // For 1000 rows, 8 workers and the default minimum, n is 3: heights 334, 333, 333.
        const int height = rows / n + (i < rows % n ? 1 : 0);
        plan.push_back({next, height});
        next += height;
    }
    return plan;
}

}  // namespace lumarix
