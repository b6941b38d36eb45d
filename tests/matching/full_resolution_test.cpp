/*
 * Checks what a full run promises apart from its colours: the report and progress it fills in, its
 * silence on the console, its refusal of empty images and its response to a stop request. The runs
 * go through process_multicore, and the stop is also tried on a single strip worker. Where
 * progress or an idle stop token is passed, the image is compared with that of a plain run, since
 * neither may alter it. Number formatting and the thread limit variables are tested on their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stop_token>

#include "matching/internal/prepared_match.hpp"
#include "matching/internal/strip_worker.hpp"
#include "matching/matching.hpp"
#include "matching/run_stop.hpp"
#include "matching/strength_text.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

TEST(StrengthText, ShortestRoundTripWithAFraction) {
    // The text must read back as the same double, so 0.1 + 0.2 needs all 17 digits while 1.37
    // needs three. Whole numbers gain ".0", except in exponent form.
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"},           {0.0, "0.0"},
        {1.37, "1.37"},         {0.1 + 0.2, "0.30000000000000004"},
        {1e-05, "1e-05"},       {1e16, "1e+16"},
        {123456.0, "123456.0"}, {0.0001, "0.0001"},
        {-3.5, "-3.5"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(shortest_decimal(value), text);
}

TEST(FullResolution, ReportsWhatItDidPrintsNothingAndChecksItsInputs) {
    const RgbImage img = test::veined_rgb(600, 700, 1);
    const MatchParams params = test::params("sRGB", 2.0, 0.0);
    RunReport report;
    // Both streams are captured before the run, as output written earlier would not be caught.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    process_multicore(img, img, params, 3, {}, &report);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(report.workers, 3);
    EXPECT_EQ(report.strips, 2);         // 600 rows: strips of at least 256
    EXPECT_EQ(report.column_shares, 1);  // 3 workers for 2 strips: none to share
    // The line is built by a separate call, so the caller decides whether to print it.
    EXPECT_EQ(full_run_line(report.workers, params), "🔥 CPU cores: 3 | Grain: 2.0 | Struct: 0.0");
    EXPECT_EQ(full_run_line(16, test::params("sRGB", 0.1 + 0.2, 2.0)),
              "🔥 CPU cores: 16 | Grain: 0.30000000000000004 | Struct: 2.0");
    EXPECT_THROW(process_multicore(RgbImage(), img, test::params("sRGB", 0, 0), 2),
                 std::invalid_argument);
    EXPECT_THROW(process_multicore(img, RgbImage(), test::params("sRGB", 0, 0), 2),
                 std::invalid_argument);
}

TEST(FullResolution, AStopRequestEndsTheRunWithoutAnImage) {
    const RgbImage img = test::veined_rgb(300, 200, 2);
    std::stop_source stop;
    stop.request_stop();
    // Zero and non-zero structure are both tried, so that a stop is noticed with and without that
    // step.
    for (double structure : {0.0, 2.0}) {
        EXPECT_THROW(
            process_multicore(img, img, test::params("sRGB", 1.0, structure), 3, stop.get_token()),
            RunStopped);
        // The worker is also called directly, because the full run could stop before it reaches
        // one.
        const StripTask task = make_strip_task(
            img, 40, 100,
            prepare_match(test::params("sRGB", 1.0, structure), LabStats{}, LabStats{}));
        EXPECT_THROW(process_chunk_worker(task, stop.get_token()), RunStopped);
    }
    // A token that is never asked to stop changes nothing.
    std::stop_source idle;
    EXPECT_TRUE(process_multicore(img, img, test::params("sRGB", 1.0, 2.0), 3, idle.get_token()) ==
                process_multicore(img, img, test::params("sRGB", 1.0, 2.0), 3));
}

TEST(FullResolution, CountsEveryPartOfTheMatchingAndGivesTheSameImage) {
    const RgbImage reference = test::veined_rgb(300, 200, 1);
    const RgbImage target = test::veined_rgb(700, 900, 2);
    const MatchParams params = test::params("sRGB", 1.0, 2.0);
    for (int workers : {1, 3, 8}) {
        SCOPED_TRACE(workers);
        RunProgress progress;
        RunReport report;
        const RgbImage counted =
            process_multicore(reference, target, params, workers, {}, &report, &progress);
        // A part is one column share of one strip, so the total is their product.
        EXPECT_EQ(progress.parts_total.load(), report.strips * report.column_shares);
        EXPECT_EQ(progress.parts_done.load(), progress.parts_total.load());
        // Without this, a run that never touched the counters would pass as 0 of 0.
        EXPECT_GT(progress.parts_done.load(), 0);
        EXPECT_TRUE(counted == process_multicore(reference, target, params, workers));
    }
}

TEST(ThreadLimits, AllFiveAreSetToOne) {
    ::setenv("OMP_NUM_THREADS", "8", 1);
    // The variable was set to 8 just before, so the test also shows that an existing value is
    // overwritten.
    set_thread_limit_variables();
    for (std::string_view name : kThreadLimitVariables) {
        // getenv needs a terminated string, which a string_view does not promise, hence the copy.
        const char* v = std::getenv(std::string(name).c_str());
        ASSERT_NE(v, nullptr) << name;
        EXPECT_STREQ(v, "1") << name;
    }
    EXPECT_GE(logical_processor_count(), 1);
}

}  // namespace
}  // namespace lumarix
