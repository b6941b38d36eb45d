/*
 * Checks which failures are marked as meant for the person using the program and which remain
 * internal faults. Each case runs a failing call through catch_of, which records whether anything
 * was thrown, whether it was user-facing, and its message.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "colour/colour.hpp"
#include "colour/failures.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/internal/strip_worker.hpp"
#include "matching/matching.hpp"
#include "output/safe_file_write.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// Whether `fail` throws a failure meant for a person, and the message it gives.
struct Caught {
    bool user_facing = false;
    bool thrown = false;
    std::string message;
};

Caught catch_of(const std::function<void()>& fail) {
    Caught c;
    try {
        fail();
    } catch (const UserFacingFailure& f) {
        // This handler must stay ahead of the one for std::exception, since a user-facing failure
        // is also a standard exception and would otherwise be recorded as internal. The message is
        // reached by a cast across to std::exception; a failure type without that base would throw
        // std::bad_cast here.
        c = {true, true, dynamic_cast<const std::exception&>(f).what()};
    } catch (const std::exception& e) {
        c = {false, true, e.what()};
    }
    // If nothing was thrown, the defaults remain and the check on thrown fails the case.
    return c;
}

TEST(Failures, WhatAPersonCanMendIsUserFacingAndFaultsOfTheProgramAreNot) {
    const RgbImage img = test::veined_rgb(20, 30, 1);
    const std::uint8_t not_an_image[] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        std::function<void()> fail;
        bool user_facing;
    };
    // The lambdas hold img and not_an_image by reference, so they may run only while this test's
    // locals live.
    const Case cases[] = {
        {"unknown profile", [&] { rgb_to_lab(img, "Lab"); }, true},
        {"no reference", [&] { quick_preview_process(RgbImage(), img); }, true},
        {"too elongated", [&] { preview_working_size(10000, 5, 900); }, true},
        {"undecodable bytes", [&] { decode_image_bytes(not_an_image); }, true},
        {"nothing to encode", [&] { encode_8bit(RgbImage(), FileType::PNG, 95); }, true},
        {"no folder", [&] { write_file_safely("/nonexistent-folder/x.png", not_an_image); }, true},
        {"a strip outside its target", [&] { make_strip_task(img, 15, 10, PreparedMatch{}); },
         false},
        {"a Mat of the wrong type", [] { RgbImage::adopt(cv::Mat(2, 2, CV_32FC1)); }, false},
    };
    for (const Case& c : cases) {
        const Caught caught = catch_of(c.fail);
        EXPECT_TRUE(caught.thrown) << c.what;
        EXPECT_EQ(caught.user_facing, c.user_facing) << c.what << ": " << caught.message;
        EXPECT_FALSE(caught.message.empty()) << c.what;
    }
    // The standard kinds stay what they were for code that catches those.
    EXPECT_THROW(rgb_to_lab(img, "Lab"), std::invalid_argument);
    EXPECT_THROW(decode_image_bytes(not_an_image), std::runtime_error);
}

}  // namespace
}  // namespace lumarix
