/*
 * Builds a task for each planned strip, runs them together, and returns the shared result image
 * only when every job has succeeded.
 */
#include "matching/strip_runner.hpp"

#include <functional>

#include "matching/strip_worker.hpp"
#include "matching/task_pool.hpp"

namespace lumarix {

RgbImage match_in_strips(const RgbImage& target, const LabStats& reference_stats,
                         const LabStats& target_stats, const MatchSettings& settings,
                         const std::vector<StripSpan>& plan, const std::stop_token& stop) {
    std::vector<StripTask> tasks;
    tasks.reserve(plan.size());
    for (const StripSpan& s : plan) {
        tasks.push_back(make_strip_task(target, s.first_row, s.row_count, reference_stats,
                                        target_stats, settings.cs, settings.grain_strength,
                                        settings.structure_strength, settings.edges));
    }
    // Every task writes its own rows of the result and nothing else.
    cv::Mat result(target.rows(), target.cols(), CV_8UC3);
    std::vector<std::function<void()>> jobs;
    jobs.reserve(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // i is captured by value because the loop changes it. The rest is captured by reference
        // and outlives the jobs, since run_task_pool joins them before it returns or throws.
        jobs.emplace_back([&, i] {
            // A view of result's pixels, so filling it fills the result.
            cv::Mat rows =
                result.rowRange(plan[i].first_row, plan[i].first_row + plan[i].row_count);
            process_chunk_worker_into(tasks[i], rows, stop);
        });
    }
    run_task_pool(jobs);
    return RgbImage::adopt(std::move(result));
}

}  // namespace lumarix
