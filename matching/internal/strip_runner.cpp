/*
 * Splits a match into strips that write straight into one result matrix. match_samples_in_strips
 * lays out its jobs up front, one for each strip and share of columns, and gives them to the task
 * pool. match_in_strips_handing_on instead starts long-running workers that draw strips from a
 * shared counter and offer themselves to side_work in between. Pixels are written without a lock,
 * so the strips of a plan must not overlap.
 */
#include "matching/internal/strip_runner.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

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
    // Filled completely before any job is made, as the jobs refer to its elements. A strip outside
    // the target throws here, before the result is allocated.
    std::vector<StripTask> tasks;
    tasks.reserve(plan.size());
    for (const StripSpan& s : plan) {
        tasks.push_back(make_strip_task(target, s.first_row, s.row_count, match));
    }
    // A target of few strips (few rows) shares each strip's columns among the
    // workers that would otherwise wait.
    const int strips = static_cast<int>(plan.size());
    // For example, 8 workers, 3 strips and 1000 columns give min(8 / 3, 1000 / 256) = min(2, 3) =
    // 2 shares. With workers = 0, or under 256 columns, it comes to 1.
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
            // A share ends by the same formula as the next one starts, so there are no gaps or
            // overlaps: 1000 columns in 3 shares give 0-333, 333-666 and 666-1000. The product is
            // taken in long long because columns times k may not fit an int.
            const ColumnSpan span{
                static_cast<int>(static_cast<long long>(target.cols()) * k / shares),
                static_cast<int>(static_cast<long long>(target.cols()) * (k + 1) / shares)};
            // i and span change with the loops and are copied; the rest is referenced and has to
            // live until run_task_pool is done.
            jobs.emplace_back([&, i, span] {
                cv::Mat rows =
                    result.rowRange(plan[i].first_row, plan[i].first_row + plan[i].row_count);
                process_chunk_worker_into(tasks[i], rows, span, stop);
            });
        }
    }
    if (progress) {
        progress->parts_total.store(static_cast<int>(jobs.size()), std::memory_order_relaxed);
        // Each job is moved into a wrapper that counts it after its work, so a job that throws is
        // not counted as done.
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

void match_in_strips_handing_on(const RgbImage& target, const PreparedMatch& match,
                                const std::vector<StripSpan>& plan, int workers, cv::Mat& result,
                                const SideWork& side_work) {
    if (result.rows != target.rows() || result.cols != target.cols() || result.type() != CV_8UC3) {
        throw std::invalid_argument("the result must be of the target's size, CV_8UC3");
    }
    const std::size_t strips = plan.size();
    // Guards finished and finished_prefix. vector<bool> packs its elements into shared words, so
    // even writes to different strips need the lock.
    std::mutex mutex;
    std::vector<bool> finished(strips, false);
    std::size_t finished_prefix = 0;  // strips [0, this) are all done
    std::atomic<int> final_rows{0};
    std::atomic<std::size_t> next_strip{0};
    std::atomic<bool> failed{false};
    // Counts the strips finished and the failures, for the workers that wait on either.
    std::atomic<unsigned> events{0};
    const auto announce = [&] {
        events.fetch_add(1, std::memory_order_release);
        events.notify_all();
    };
    const auto work = [&](int worker) {
        try {
            while (!failed.load(std::memory_order_acquire)) {
                // Read before final_rows and the offer to side_work: anything announced after this
                // changes events, so the wait below returns at once instead of missing it.
                const unsigned seen = events.load(std::memory_order_acquire);
                const int rows_done = final_rows.load(std::memory_order_acquire);
                // Side work goes first; after doing some, the worker starts over with a fresh row
                // count.
                if (side_work(rows_done, worker)) continue;
                if (next_strip.load(std::memory_order_relaxed) < strips) {
                    // Several workers may pass the check above for the last strip, so the index
                    // drawn is checked again.
                    const std::size_t i = next_strip.fetch_add(1);
                    if (i < strips) {
                        const StripTask task =
                            make_strip_task(target, plan[i].first_row, plan[i].row_count, match);
                        cv::Mat rows = result.rowRange(plan[i].first_row,
                                                       plan[i].first_row + plan[i].row_count);
                        process_chunk_worker_into(task, rows, {0, target.cols()});
                        {
                            const std::lock_guard<std::mutex> lock(mutex);
                            finished[i] = true;
                            // Strips may finish out of order, but only an unbroken run from the
                            // top is final. With strips of 10 rows, 0 and 2 done give 10 final
                            // rows; when 1 finishes, the prefix jumps to 3 and the rows to 30.
                            // This needs a plan ordered from the top down.
                            while (finished_prefix < strips && finished[finished_prefix]) {
                                ++finished_prefix;
                            }
                            if (finished_prefix > 0) {
                                const StripSpan& last = plan[finished_prefix - 1];
                                // The release pairs with the acquire load of final_rows, so a
                                // worker that sees this count also sees the finished pixels. It
                                // comes before announce(), so that woken workers find the new
                                // count.
                                final_rows.store(last.first_row + last.row_count,
                                                 std::memory_order_release);
                            }
                        }
                        announce();
                        continue;
                    }
                }
                // Uses the count side_work was just offered; a fresh load could let the worker
                // leave without offering the last rows.
                if (rows_done == target.rows()) return;  // and side_work had nothing left
                events.wait(seen, std::memory_order_acquire);
            }
        } catch (...) {
            // Set before announce(), so that waiting workers wake, find the flag and leave; the
            // exception itself goes on to the task pool.
            failed.store(true, std::memory_order_release);
            announce();
            throw;
        }
    };
    std::vector<std::function<void()>> tasks;
    const int threads = std::max(1, workers);
    for (int w = 0; w < threads; ++w) tasks.emplace_back([&work, w] { work(w); });
    run_task_pool(tasks);
}

}  // namespace lumarix
