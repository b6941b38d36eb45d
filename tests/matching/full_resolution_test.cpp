#include <gtest/gtest.h>

#include <cstdlib>
#include <stop_token>

#include "matching/matching.hpp"
#include "matching/run_stop.hpp"
#include "matching/strength_text.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

TEST(StrengthText, ShortestRoundTripWithAFraction) {
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"},           {0.0, "0.0"},
        {1.37, "1.37"},         {0.1 + 0.2, "0.30000000000000004"},
        {1e-05, "1e-05"},       {1e16, "1e+16"},
        {123456.0, "123456.0"}, {0.0001, "0.0001"},
        {-3.5, "-3.5"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(shortest_decimal(value), text);
}

TEST(FullResolution, PrintsItsLineAndChecksItsInputs) {
    const RgbImage img = test::veined_rgb(20, 20, 1);
    testing::internal::CaptureStdout();
    process_multicore(img, img, "sRGB", 2.0, 0.0, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "🔥 CPU cores: 3 | Grain: 2.0 | Struct: 0.0\n");

    testing::internal::CaptureStdout();
    EXPECT_THROW(process_multicore(img, img, "Lab", 0, 0, 2), std::invalid_argument);
    EXPECT_THROW(process_multicore(RgbImage(), img, "sRGB", 0, 0, 2), std::invalid_argument);
    EXPECT_THROW(process_multicore(img, RgbImage(), "sRGB", 0, 0, 2), std::invalid_argument);
    testing::internal::GetCapturedStdout();
}

TEST(FullResolution, AStopRequestEndsTheRunWithoutAnImage) {
    const RgbImage img = test::veined_rgb(300, 200, 2);
    std::stop_source stop;
    stop.request_stop();
    testing::internal::CaptureStdout();
    for (double structure : {0.0, 2.0}) {
        EXPECT_THROW(process_multicore(img, img, "sRGB", 1.0, structure, 3, stop.get_token()),
                     RunStopped);
        const StripTask task = make_strip_task(img, 40, 100, {}, {}, "sRGB", 1.0, structure);
        EXPECT_THROW(process_chunk_worker(task, stop.get_token()), RunStopped);
    }
    // A token that is never asked to stop changes nothing.
    std::stop_source idle;
    EXPECT_TRUE(process_multicore(img, img, "sRGB", 1.0, 2.0, 3, idle.get_token()) ==
                process_multicore(img, img, "sRGB", 1.0, 2.0, 3));
    testing::internal::GetCapturedStdout();
}

TEST(ThreadLimits, AllFiveAreSetToOne) {
    ::setenv("OMP_NUM_THREADS", "8", 1);
    set_thread_limit_variables();
    for (std::string_view name : kThreadLimitVariables) {
        const char* v = std::getenv(std::string(name).c_str());
        ASSERT_NE(v, nullptr) << name;
        EXPECT_STREQ(v, "1") << name;
    }
    EXPECT_GE(logical_processor_count(), 1);
}

}  // namespace
}  // namespace lumarix
