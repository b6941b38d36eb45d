// The run that hands its result on as it is made, and the statistics taken a few rows at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "colour/colour.hpp"
#include "matching/full_resolution.hpp"
#include "matching/internal/strip_runner.hpp"
#include "matching/match_stats.hpp"
#include "matching/matching.hpp"
#include "parallel/task_pool.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// Checks that work done piecemeal gives exactly what the whole-image calls give. The first test
// compares rows inside the callback while the run is still going, then the whole image once it has
// ended. The second makes the callback throw and expects the exception at the caller. The third
// feeds a RowStats shuffled bands from concurrent tasks and compares finish() with
// match_stats_of_rgb. Equality is exact throughout, with no tolerance for rounding.
bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
    // Size and type are compared first because cv::norm throws on images that differ in either;
    // the short circuit turns that into a plain false.
    return a.size == b.size && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
}

// Every row that side_work is told is final already holds its pixels of the finished result,
// whatever the worker count and the strips.
TEST(HandedOnRun, RowsSaidFinalAreTheResultsAndTheResultIsTheUsualOne) {
    const RgbImage ref = test::veined_rgb(60, 80, 1);
    const RgbImage tgt = test::veined_rgb(530, 90, 2);
    for (const double structure : {0.0, 2.5}) {
        const MatchParams params = test::params("sRGB", 0.8, structure);
        const RgbImage usual = process_multicore(ref, tgt, params, 3);
        // The needs follow from the method, so the statistics computed here hold what the run will
        // read; every worker count below reuses them.
        const StatsNeeds needs = stats_needed(params.method);
        const MatchStats rs = match_stats_of_rgb(ref, params.profile, {}, needs, 2);
        const MatchStats ts = match_stats_of_rgb(tgt, params.profile, {}, needs, 2);
        for (const int workers : {1, 2, 5, 16}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, structure " +
                         std::to_string(structure));
            // Starts black and is made anew for each worker count, so rows left by an earlier run
            // cannot pass for finished ones.
            cv::Mat result(tgt.rows(), tgt.cols(), CV_8UC3, cv::Scalar::all(0));
            std::mutex mutex;
            int checked = 0;  // rows compared so far
            // Atomic because the callback may run on several workers at once, and two of these
            // counters are raised before the lock is taken.
            std::atomic<int> wrong{0}, beyond{0}, worker_out_of_range{0};
            process_with_stats_handing_on(
                rs, ts, tgt, params, workers, result, [&](int final_rows, int worker) {
                    if (worker < 0 || worker >= workers) ++worker_out_of_range;
                    if (final_rows > tgt.rows()) ++beyond;
                    const std::lock_guard<std::mutex> lock(mutex);
                    // Reports may arrive out of order. With 128 rows checked, a late report of 96
                    // does nothing, while one of 200 compares rows 128 to 199.
                    if (final_rows <= checked) return false;
                    for (int y = checked; y < final_rows; ++y) {
                        if (!same_pixels(result.row(y), usual.mat().row(y))) ++wrong;
                    }
                    checked = final_rows;
                    return true;
                });
            // Without this, a run that never called back, or stopped reporting early, would pass
            // with no rows compared.
            EXPECT_EQ(checked, tgt.rows());
            EXPECT_EQ(wrong.load(), 0);
            EXPECT_EQ(beyond.load(), 0);
            EXPECT_EQ(worker_out_of_range.load(), 0);
            // Compared again after the run, which also catches a row changed after it was reported
            // final.
            EXPECT_TRUE(same_pixels(result, usual.mat()));
        }
    }
}

TEST(HandedOnRun, AFailingSideWorkEndsTheRunAndIsRethrown) {
    const RgbImage tgt = test::veined_rgb(600, 40, 3);
    const MatchParams params = test::params("sRGB", 0.0, 2.0);
    const MatchStats s = match_stats_of_rgb(tgt, params.profile, {}, {}, 2);
    for (const int workers : {1, 4}) {
        cv::Mat result;
        EXPECT_THROW(process_with_stats_handing_on(s, s, tgt, params, workers, result,
                                                   [](int final_rows, int) -> bool {
                                                       // Earlier reports return normally, so with 600 rows
                                                       // the exception can come in the middle of the run.
                                                       if (final_rows > 200) {
                                                           throw std::runtime_error("full disk");
                                                       }
                                                       return false;
                                                   }),
                     std::runtime_error);
    }
}

// Rows added in bands, in a shuffled order, on several slots at once: the bits of the whole
// image's statistics.
TEST(RowStats, BandsInAnyOrderGiveTheWholeImagesStatistics) {
    const RgbImage img = test::veined_rgb(203, 57, 4);
    // Set only in columns 5 to 34 of rows 20 to 169, so the first two bands and the last four add
    // no pixel.
    auto mask = std::make_shared<cv::Mat>(img.rows(), img.cols(), CV_8UC1, cv::Scalar(0));
    (*mask)(cv::Rect(5, 20, 30, 150)).setTo(255);
    struct Case {
        const char* name;
        StatsArea area;
        StatsNeeds needs;
    };
    // The whole-image cases request one kind of statistic at a time; the two with an area request
    // all of them together.
    const Case cases[] = {
        {"whole, moments", {}, {}},
        {"whole, covariance", {}, {true, false}},
        {"whole, histograms", {}, {false, true}},
        {"region", {PixelRect{3, 40, 50, 101}, {}}, kEveryStatistic},
        {"mask", {{}, mask}, kEveryStatistic},
    };
    for (const Case& c : cases) {
        const MatchStats whole = match_stats_of_rgb(img, Profile::AdobeRGB, c.area, c.needs, 3);
        for (const int slots : {1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(slots) + " slots");
            RowStats stats(img.rows(), img.cols(), c.area, c.needs, slots);
            // Rounded up: 203 rows make 21 bands, the last holding only rows 200 to 202.
            std::vector<int> bands((img.rows() + 9) / 10);
            std::iota(bands.begin(), bands.end(), 0);
            // The fixed seed repeats the same order on each run, so a failure can be reproduced.
            std::shuffle(bands.begin(), bands.end(), std::mt19937(7));
            std::atomic<std::size_t> next{0};
            std::vector<std::function<void()>> tasks;
            for (int slot = 0; slot < slots; ++slot) {
                // The slot is captured by value because the loop variable changes; each task keeps
                // to its own slot, so no two tasks add to the same one.
                tasks.emplace_back([&, slot] {
                    // fetch_add gives each band index to exactly one task, so no row is counted
                    // twice or missed; an index past the end stops the task.
                    for (std::size_t k; (k = next.fetch_add(1)) < bands.size();) {
                        stats.add_rgb_rows(img.mat(), Profile::AdobeRGB, bands[k] * 10,
                                           std::min(img.rows(), bands[k] * 10 + 10), slot);
                    }
                });
            }
            // Every band has to be added before finish() is called below.
            run_task_pool(tasks);
            const MatchStats s = stats.finish();
            EXPECT_EQ(s.pixels, whole.pixels);
            // Floating-point sums depend on the order of addition, so exact equality requires that
            // neither band order nor slot count affects how they are combined.
            EXPECT_EQ(s.moments.mean, whole.moments.mean);
            EXPECT_EQ(s.moments.deviation, whole.moments.deviation);
            EXPECT_EQ(s.sum, whole.sum);
            EXPECT_EQ(s.squared_deviation, whole.squared_deviation);
            EXPECT_EQ(s.covariance, whole.covariance);
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_EQ(s.histograms[ch].counts, whole.histograms[ch].counts);
                EXPECT_EQ(s.histograms[ch].offset_squares, whole.histograms[ch].offset_squares);
            }
        }
    }
}

}  // namespace
}  // namespace lumarix
