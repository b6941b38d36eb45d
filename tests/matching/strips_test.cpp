/*
 * Checks that matching an image strip by strip gives the same pixels as running the whole-image
 * operations in sequence, and that the task pool beneath keeps its promises on failure. The
 * matching tests build synthetic images, take Lab statistics from the full reference and target,
 * and compare strip, tile and column-span output against a reference image with no tolerance. Pool
 * tests inject throwing tasks and a thread starter that refuses, then count what ran. Statistics
 * must be computed before a strip task is made, since a task carries them with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "colour/colour.hpp"
#include "matching/internal/match_rows.hpp"
#include "matching/internal/strip_runner.hpp"
#include "matching/internal/strip_worker.hpp"
#include "matching/matching.hpp"
#include "matching/run_stop.hpp"
#include "parallel/task_pool.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

TEST(StripPlan, HeightsAndOrder) {
    struct Case {
        int rows, workers;
        std::vector<int> heights;
    };
    // The expected plans follow one pattern: as many strips as there are full 256-row blocks,
    // capped by the workers and never below one. 2000 rows hold 7 blocks, so 16 workers still get
    // 7 strips; 2000 = 7 * 285 + 5, and the five spare rows go one each to the first five strips.
    // 511 rows hold one block, so they stay whole.
    const Case cases[] = {
        {300, 8, {300}},
        {1000, 3, {334, 333, 333}},
        {2000, 16, {286, 286, 286, 286, 286, 285, 285}},
        {512, 8, {256, 256}},
        {511, 8, {511}},
        {255, 8, {255}},
        {5000, 1, {5000}},
        {1024, 2, {512, 512}},
    };
    for (const Case& c : cases) {
        const std::vector<StripSpan> plan = plan_strips(c.rows, c.workers);
        ASSERT_EQ(plan.size(), c.heights.size()) << c.rows << " rows on " << c.workers;
        int next = 0;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            // Each strip must begin where the previous one ended, which rules out gaps and
            // overlaps; the check after the loop then shows that the last strip ends at the
            // image's last row.
            EXPECT_EQ(plan[i].first_row, next);
            EXPECT_EQ(plan[i].row_count, c.heights[i]);
            next += plan[i].row_count;
        }
        EXPECT_EQ(next, c.rows);
    }
}

// The whole-image operations, one after the other, as the reference result.
RgbImage unfused(const RgbImage& tgt, const LabStats& ref_stats, const char* cs, double g,
                 double s) {
    // The target's statistics are taken from this same Lab image, so the sequence and the
    // statistics share one conversion.
    const LabImage lab = rgb_to_lab(tgt, cs);
    return lab_to_rgb(
        run_matching_sequence(lab, ref_stats, compute_lab_stats(lab), test::params(cs, g, s)), cs);
}

// The task of rows [first, first + count) of `tgt`, matched under `cs` with both statistics.
StripTask strip_task(const RgbImage& tgt, int first, int count, const LabStats& rs,
                     const LabStats& ts, const char* cs, double grain, double structure) {
    // The statistics come from the caller and are not derived from the rows of the strip, so a
    // short strip can be matched with the figures of the whole target.
    return make_strip_task(tgt, first, count,
                           prepare_match(test::params(cs, grain, structure), rs, ts));
}

TEST(StripWorker, FusedRowsEqualTheWholeImageOperations) {
    const RgbImage ref = test::veined_rgb(64, 64, 21);
    struct Case {
        int rows, cols;
        const char* cs;
        double grain, structure;
    };
    // Besides ordinary sizes, the cases pair grain and structure on and off, and include an image
    // of one row, one of one column and one of 7x5, where a neighbourhood has little or nothing to
    // read on some sides.
    const Case cases[] = {
        {200, 130, "sRGB", 0.0, 0.0},     {200, 130, "sRGB", 1.5, 0.0},
        {200, 130, "AdobeRGB", 0.0, 2.0}, {333, 61, "ProPhoto", 2.5, 3.7},
        {7, 5, "sRGB", 1.0, 2.0},         {1, 300, "sRGB", 1.0, 5.0},
        {150, 1, "AdobeRGB", 0.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " " + c.cs);
        const RgbImage tgt = test::veined_rgb(c.rows, c.cols, 5);
        // Both statistics are recomputed for each case because Lab values depend on the colour
        // space of the conversion.
        const LabStats rs = compute_lab_stats(rgb_to_lab(ref, c.cs));
        const LabStats ts = compute_lab_stats(rgb_to_lab(tgt, c.cs));
        const StripTask task = strip_task(tgt, 0, c.rows, rs, ts, c.cs, c.grain, c.structure);
        EXPECT_TRUE(process_chunk_worker(task) == unfused(tgt, rs, c.cs, c.grain, c.structure));
    }
}

TEST(StripWorker, ContextRowsMakeAStripEqualToItsRowsOfTheWhole) {
    const RgbImage tgt = test::veined_rgb(400, 90, 6);
    const LabStats rs = compute_lab_stats(rgb_to_lab(test::veined_rgb(50, 50, 1), "sRGB"));
    const LabStats ts = compute_lab_stats(rgb_to_lab(tgt, "sRGB"));
    const RgbImage whole = unfused(tgt, rs, "sRGB", 1.0, 3.0);
    // The strips touch the top edge, lie inside, touch the bottom edge, are thin, and consist of
    // the last row alone. Writing std::pair on the first element fixes the type of the list, so
    // the others can be plain braces.
    for (auto [first, count] : {std::pair{0, 150}, {150, 100}, {250, 150}, {30, 20}, {399, 1}}) {
        const StripTask task = strip_task(tgt, first, count, rs, ts, "sRGB", 1.0, 3.0);
        EXPECT_TRUE(process_chunk_worker(task) == whole.row_range(first, first + count))
            << first << "+" << count;
    }
}

TEST(StructureStrip, EveryTileWidthGivesTheRowsOfTheWhole) {
    // Tiles narrower than the blur's reach, about as wide, and wider than the row.
    const RgbImage tgt = test::veined_rgb(140, 203, 9);
    const LabStats rs = compute_lab_stats(rgb_to_lab(test::veined_rgb(40, 40, 2), "AdobeRGB"));
    const LabStats ts = compute_lab_stats(rgb_to_lab(tgt, "AdobeRGB"));
    const RgbImage whole = unfused(tgt, rs, "AdobeRGB", 1.2, 2.5);
    const PreparedMatch match = prepare_match(test::params("AdobeRGB", 1.2, 2.5), rs, ts);
    const RgbRows rows(tgt, Profile::AdobeRGB);
    for (auto [first, count] : {std::pair{0, 140}, {20, 75}, {100, 40}}) {
        for (int tile : {1, 7, 39, 40, 41, 68, 102, 203, 1024}) {
            // A fresh matrix is needed for each tile width because adopting the result below moves
            // it away.
            cv::Mat out(count, tgt.cols(), CV_8UC3);
            match_rows(rows, {first, count, {0, tgt.cols()}}, match, out, {}, tile);
            EXPECT_TRUE(RgbImage::adopt(std::move(out)) == whole.row_range(first, first + count))
                << "rows " << first << "+" << count << ", tiles of " << tile;
        }
    }
}

TEST(StripWorker, ColumnsSharedOutInAnyWayGiveTheWholeStrip) {
    const RgbImage tgt = test::veined_rgb(300, 150, 12);
    const LabStats rs = compute_lab_stats(rgb_to_lab(test::veined_rgb(30, 30, 4), "sRGB"));
    const LabStats ts = compute_lab_stats(rgb_to_lab(tgt, "sRGB"));
    // Each list holds column boundaries, and neighbouring entries form one half-open span. {0, 40,
    // 41, 149, 150} gives spans of 40, 1, 108 and 1 columns, so single columns occur inside the
    // strip and at its right edge.
    const std::vector<std::vector<int>> cuts = {
        {0, 150}, {0, 1, 150}, {0, 40, 41, 149, 150}, {0, 75, 150}, {0, 13, 60, 100, 150}};
    for (double structure : {0.0, 2.0}) {
        const StripTask task = strip_task(tgt, 90, 130, rs, ts, "sRGB", 1.0, structure);
        const RgbImage whole = process_chunk_worker(task);
        for (const std::vector<int>& cut : cuts) {
            // Starts at zero so that a column no span wrote would show up as a difference from the
            // whole strip, instead of holding leftovers of an earlier cut.
            cv::Mat out(130, 150, CV_8UC3, cv::Scalar::all(0));
            for (std::size_t k = 0; k + 1 < cut.size(); ++k) {
                process_chunk_worker_into(task, out, {cut[k], cut[k + 1]});
            }
            EXPECT_TRUE(RgbImage::adopt(std::move(out)) == whole)
                << cut.size() - 1 << " spans, structure " << structure;
        }
    }
    cv::Mat out(130, 150, CV_8UC3);
    const StripTask task = strip_task(tgt, 90, 130, rs, ts, "sRGB", 1.0, 2.0);
    // A negative start, an empty span, and an end one past the 150 columns. An end of 150 itself
    // is valid, as the cuts above use it.
    for (ColumnSpan bad : {ColumnSpan{-1, 10}, ColumnSpan{10, 10}, ColumnSpan{140, 151}}) {
        EXPECT_THROW(process_chunk_worker_into(task, out, bad), std::invalid_argument);
    }
}

TEST(StripWorker, WritesIntoAViewOfTheRightSizeAndRefusesAnyOther) {
    const RgbImage tgt = test::veined_rgb(300, 70, 4);
    const LabStats s = compute_lab_stats(rgb_to_lab(tgt, "sRGB"));
    const StripTask task = strip_task(tgt, 100, 120, s, s, "sRGB", 1.0, 2.0);
    cv::Mat whole(300, 70, CV_8UC3, cv::Scalar(7, 7, 7));
    // This is a view that shares memory with the large matrix, so writing through it must change
    // rows 100 to 219 of that matrix in place.
    cv::Mat rows = whole.rowRange(100, 220);
    process_chunk_worker_into(task, rows, {0, 70});
    EXPECT_TRUE(RgbImage::adopt(whole.rowRange(100, 220).clone()) == process_chunk_worker(task));
    // The rows above the view must still hold the fill value. The reshape to one channel is needed
    // because countNonZero accepts single-channel input only.
    EXPECT_EQ(cv::countNonZero(whole.rowRange(0, 100).reshape(1) != 7), 0);

    struct Wrong {
        const char* what;
        cv::Mat out;
    };
    cv::Mat parent(300, 80, CV_8UC3, cv::Scalar(7, 7, 7));
    // The first four are views into a larger matrix and differ from the task's 120x70 by a single
    // row or column; the rest have the wrong element type or no data at all.
    Wrong wrong[] = {
        {"a row short", parent(cv::Rect(0, 0, 70, 119))},
        {"a row long", parent(cv::Rect(0, 0, 70, 121))},
        {"too narrow", parent(cv::Rect(0, 0, 69, 120))},
        {"too wide", parent(cv::Rect(0, 0, 71, 120))},
        {"four channels", cv::Mat(120, 70, CV_8UC4, cv::Scalar::all(7))},
        {"float samples", cv::Mat(120, 70, CV_32FC3, cv::Scalar::all(7))},
        {"sixteen bits, four channels", cv::Mat(120, 70, CV_16UC4, cv::Scalar::all(7))},
        {"empty", cv::Mat()},
    };
    for (Wrong& w : wrong) {
        // The copy and the data pointer are taken before the call so that two different faults can
        // be told apart: output replaced by a new buffer, and output written before the refusal.
        const cv::Mat before = w.out.clone();
        const uchar* data = w.out.data;
        EXPECT_THROW(process_chunk_worker_into(task, w.out, {0, 70}), std::invalid_argument)
            << w.what;
        EXPECT_EQ(w.out.data, data) << w.what << ": reallocated";
        if (!before.empty()) {
            EXPECT_EQ(cv::norm(before.reshape(1), w.out.reshape(1), cv::NORM_INF), 0.0)
                << w.what << ": written";
        }
    }
}

TEST(FullResolution, SameImageForEveryWorkerCountAndEqualToASingleStrip) {
    const RgbImage ref = test::veined_rgb(300, 200, 2);
    const RgbImage tgt = test::veined_rgb(4200, 40, 3);  // up to 16 strips of 262 rows
    const RgbImage single = process_multicore(ref, tgt, test::params("sRGB", 1.3, 2.7), 1);
    for (int workers : {2, 3, 7, 16}) {
        EXPECT_TRUE(process_multicore(ref, tgt, test::params("sRGB", 1.3, 2.7), workers) == single)
            << workers;
    }
    const LabStats rs = compute_lab_stats(rgb_to_lab(ref, "sRGB"));
    // Agreement between worker counts alone would not show that the pixels are right, so the
    // single-strip result is also tied to the reference sequence.
    EXPECT_TRUE(single == unfused(tgt, rs, "sRGB", 1.3, 2.7));
}

TEST(FullResolution, EqualsThePreviewForTargetsWithinThePreviewSize) {
    const RgbImage ref = test::veined_rgb(1200, 1500, 4);  // used at its own size by both
    // No side exceeds the preview size of 900 passed below, and two of the targets reach it
    // exactly.
    for (auto [rows, cols] : {std::pair{600, 880}, {900, 300}, {200, 900}}) {
        const RgbImage tgt = test::veined_rgb(rows, cols, 8);
        const RgbImage preview =
            quick_preview_process(ref, tgt, test::params("AdobeRGB", 0.8, 2.0), 900, 5);
        EXPECT_TRUE(process_multicore(ref, tgt, test::params("AdobeRGB", 0.8, 2.0), 4) == preview)
            << rows;
    }
}

TEST(FullResolution, KeepsTheDifferenceBetweenDarkAndBrightHalves) {
    // Each strip sees the whole target's statistics, so halves that differ
    // keep their difference.
    const RgbImage tgt = test::make_rgb(1024, 64, [](int y, int x) {
        // The upper half holds greys from 40 to 46 and the lower half from 200 to 206. With two
        // workers the strip border falls at row 512, right where the halves meet.
        const uchar v = static_cast<uchar>((y < 512 ? 40 : 200) + (x % 7));
        return cv::Vec3b(v, v, v);
    });
    const RgbImage ref = test::veined_rgb(100, 100, 1);
    const RgbImage out = process_multicore(ref, tgt, test::params("sRGB", 0.0, 0.0), 2);
    const cv::Scalar upper = cv::mean(out.mat().rowRange(0, 512));
    const cv::Scalar lower = cv::mean(out.mat().rowRange(512, 1024));
    EXPECT_GT(lower[0] - upper[0], 20.0);  // per-strip statistics would leave about 0
}

TEST(TaskPool, AFailureReachesTheCallerOnlyAfterEveryOtherTaskFinished) {
    std::atomic<int> finished{0};
    std::vector<std::function<void()>> tasks;
    for (int i = 0; i < 6; ++i) {
        // The index is captured by value because the loop variable is gone by the time the task
        // runs. The surviving tasks sleep between 30 and 80 ms, so they are still busy when task 1
        // throws at once.
        tasks.emplace_back([i, &finished] {
            if (i == 1) throw std::runtime_error("strip 1 failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + 10 * i));
            ++finished;
        });
    }
    try {
        run_task_pool(tasks);
        FAIL() << "no failure reached the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "strip 1 failed");
        // Read inside the handler: five of six tasks have counted themselves, so the exception was
        // held back until the slowest had ended.
        EXPECT_EQ(finished.load(), 5);
    }
}

TEST(TaskPool, TheFirstFailureToFinishIsTheOneReported) {
    // The task listed first fails last, so reporting by position would give "late". The two
    // exception types are unrelated, which lets the type alone tell which one arrived. Both tasks
    // must run at the same time for this order to hold.
    std::vector<std::function<void()>> tasks = {
        [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            throw std::runtime_error("late");
        },
        [] { throw std::logic_error("early"); },
    };
    EXPECT_THROW(run_task_pool(tasks), std::logic_error);
}

// The system refuses threads after `allowed` have started, as under a process limit.
ThreadStarter refusing_after(int allowed, std::atomic<int>& started) {
    return [allowed, &started](std::function<void()> body) {
        // The limit is checked before counting, so refused attempts leave the counter alone. The
        // counter is held by reference and has to outlive the starter.
        if (started.load() >= allowed) {
            // The same exception type and error code that std::thread itself throws when no thread
            // can be created.
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "pthread_create");
        }
        ++started;
        return std::thread(std::move(body));
    };
}

TEST(TaskPool, TasksRunOnceEachOnTheThreadsThatCouldBeStarted) {
    constexpr int kTasks = 9;
    // The largest value is one below the task count because the calling thread takes part too: 8
    // started threads and the caller cover 9 tasks.
    for (const int allowed : {0, 1, 3, kTasks - 1}) {
        std::atomic<int> started{0};
        // Atomics can be neither copied nor moved, so the vector is given its full size here and
        // never grows.
        std::vector<std::atomic<int>> runs(kTasks);
        std::vector<std::thread::id> ran_on(kTasks);
        std::vector<std::function<void()>> tasks;
        for (int i = 0; i < kTasks; ++i) {
            tasks.emplace_back([i, &runs, &ran_on] {
                ++runs[i];
                // Each task writes to its own slot, so no lock is needed; the slots are read after
                // the pool has returned.
                ran_on[i] = std::this_thread::get_id();
            });
        }
        run_task_pool(tasks, refusing_after(allowed, started));
        EXPECT_EQ(started.load(), allowed);
        // Sorted as a copy, since the order by task is still needed below. Sorting comes first
        // because std::unique drops only adjacent duplicates.
        std::vector<std::thread::id> threads(ran_on);
        std::sort(threads.begin(), threads.end());
        threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
        // An upper bound and not an exact count, as a started thread may find no task left. With 3
        // allowed, at most 4 threads appear, the caller included.
        EXPECT_LE(threads.size(), static_cast<std::size_t>(allowed + 1)) << allowed;
        for (int i = 0; i < kTasks; ++i) EXPECT_EQ(runs[i].load(), 1) << allowed << ", task " << i;
        if (allowed == 0) {
            EXPECT_EQ(ran_on[0], std::this_thread::get_id());
        }
    }
}

TEST(TaskPool, AFailureIsStillReportedWhenNoWorkerCouldStart) {
    std::atomic<int> started{0};
    // A plain int is enough here: no thread can start, so the tasks run one after another on the
    // caller.
    int finished = 0;
    std::vector<std::function<void()>> tasks = {
        [&] { ++finished; },
        [] { throw std::runtime_error("strip 1 failed"); },
        [&] { ++finished; },
    };
    EXPECT_THROW(run_task_pool(tasks, refusing_after(0, started)), std::runtime_error);
    // The task after the failing one still ran, so a failure does not cut the list short even
    // without workers.
    EXPECT_EQ(finished, 2);
}

TEST(StripRunner, AStripFailureGivesNoImage) {
    const RgbImage tgt = test::veined_rgb(600, 10, 1);
    const LabStats s{};
    std::stop_source stop;
    // Stopped before the run begins, so the outcome does not depend on timing. The 600 rows are
    // planned as two strips of 300, and the stop must surface as an exception with structure off
    // and on.
    stop.request_stop();
    for (double structure : {0.0, 2.0}) {
        EXPECT_THROW(match_in_strips(tgt, prepare_match(test::params("sRGB", 0, structure), s, s),
                                     plan_strips(600, 2), stop.get_token()),
                     RunStopped);
    }
}

}  // namespace
}  // namespace lumarix
