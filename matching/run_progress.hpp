#pragma once
// How far a full run has got, for whoever shows it while it runs: the run sets
// the number of parts of its matching once it has planned them and counts each
// part as it finishes. Any thread may read it at any time; the run only ever
// adds, so a reader sees done <= total once total is set.

#include <atomic>

namespace lumarix {

struct RunProgress {
    std::atomic<int> parts_total{0};  // 0 while the statistics are taken
    std::atomic<int> parts_done{0};
};

}  // namespace lumarix
