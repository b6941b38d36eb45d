#include "matching/internal/strip_runner.hpp"

#include <algorithm>
#include <functional>

#include "matching/internal/huge_pages.hpp"
#include "matching/internal/strip_worker.hpp"
#include "parallel/task_pool.hpp"

namespace lumarix {

RgbImage match_in_strips(const RgbImage& target, const PreparedMatch& match,
                         const std::vector<StripSpan>& plan, const std::stop_token& stop,
                         int workers, StripSharing* sharing, RunProgress* progress) {
    return RgbImage::adopt(match_samples_in_strips(ImageSamples{target, {}}, match, plan, CV_8UC3,
                                                   stop, workers, sharing, progress));
}

cv::Mat match_samples_in_strips(const ImageSamples& target, const PreparedMatch& match,
                                const std::vector<StripSpan>& plan, int out_type,
                                const std::stop_token& stop, int workers, StripSharing* sharing,
                                RunProgress* progress) {
    std::vector<StripTask> tasks;
    tasks.reserve(plan.size());
    for (const StripSpan& s : plan) {
        tasks.push_back(make_strip_task(target, s.first_row, s.row_count, match));
    }
    // A target of few strips (few rows) shares each strip's columns among the
    // workers that would otherwise wait.
    const int strips = static_cast<int>(plan.size());
    const int shares =
        std::max(1, std::min(workers / std::max(1, strips), target.cols() / kMinSharedColumns));
    if (sharing) *sharing = {strips, shares};
    // Every job writes its own rows and columns of the result and nothing else.
    cv::Mat result(target.rows(), target.cols(), out_type);
    prefer_huge_pages(result.data, result.total() * result.elemSize());
    std::vector<std::function<void()>> jobs;
    jobs.reserve(plan.size() * static_cast<std::size_t>(shares));
    for (std::size_t i = 0; i < plan.size(); ++i) {
        for (int k = 0; k < shares; ++k) {
            const ColumnSpan span{
                static_cast<int>(static_cast<long long>(target.cols()) * k / shares),
                static_cast<int>(static_cast<long long>(target.cols()) * (k + 1) / shares)};
            jobs.emplace_back([&, i, span] {
                cv::Mat rows =
                    result.rowRange(plan[i].first_row, plan[i].first_row + plan[i].row_count);
                process_chunk_worker_into(tasks[i], rows, span, stop);
            });
        }
    }
    if (progress) {
        progress->parts_total.store(static_cast<int>(jobs.size()), std::memory_order_relaxed);
        for (auto& job : jobs) {
            job = [progress, work = std::move(job)] {
                work();
                progress->parts_done.fetch_add(1, std::memory_order_relaxed);
            };
        }
    }
    run_task_pool(jobs);
    return result;
}

}  // namespace lumarix
