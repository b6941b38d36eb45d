#pragma once
// How a target of H rows is cut into horizontal strips for the worker pool.

#include <vector>

namespace lumarix {

inline constexpr int kMinStripRows = 256;

struct StripSpan {
    int first_row;
    int row_count;
};

// Columns [begin, end) of a strip, which a task may process on its own.
struct ColumnSpan {
    int begin, end;
};

// n = max(1, min(workers, H / min_rows)) strips from the top; the first H mod n
// are one row taller than the others.
std::vector<StripSpan> plan_strips(int rows, int workers, int min_rows = kMinStripRows);

}  // namespace lumarix
