/*
 * Compares area_resize with OpenCV's INTER_AREA bit for bit on repeatable noise, at several worker
 * counts. It also pins which sizes area_resize_is_own claims: reductions where at least one axis
 * has a fractional factor, as against whole factors on both axes or any enlargement.
 */
#include <gtest/gtest.h>

#include <random>

#include <opencv2/imgproc.hpp>

#include "matching/area_resize.hpp"

namespace lumarix {
namespace {

cv::Mat noise(cv::Size size, unsigned seed) {
    cv::Mat m(size, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

// Size and type come first because cv::norm throws on matrices that differ in either. A largest
// difference of 0 means every value is equal.
bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat opencv_area(const cv::Mat& src, cv::Size to) {
    cv::Mat out;
    cv::resize(src, out, to, 0, 0, cv::INTER_AREA);
    return out;
}

TEST(AreaResize, GivesOpenCvsBitsForEveryReduction) {
    struct Case {
        cv::Size from, to;
    };
    // The last case sits next to the rule: 480 / 161 is fractional though 640 / 320 is 2, while a
    // height of 160 would make both whole.
    const Case cases[] = {
        {{1000, 750}, {616, 462}}, {{750, 1000}, {407, 542}},  {{616, 543}, {615, 542}},
        {{6000, 101}, {616, 100}}, {{8000, 6000}, {616, 462}}, {{3, 3}, {2, 2}},
        {{1201, 899}, {2, 3}},     {{997, 13}, {996, 12}},     {{640, 480}, {320, 161}},
    };
    for (const Case& c : cases) {
        const cv::Mat src = noise(c.from, c.from.width);
        EXPECT_TRUE(area_resize_is_own(c.from, c.to)) << c.from << " -> " << c.to;
        // Fifteen workers outnumber the output rows of the smallest cases.
        for (int workers : {1, 4, 15}) {
            EXPECT_TRUE(same(area_resize(src, c.to, workers), opencv_area(src, c.to)))
                << c.from << " -> " << c.to << " on " << workers;
        }
    }
    std::mt19937 gen(11);
    for (int i = 0; i < 300; ++i) {
        const cv::Size from(std::uniform_int_distribution<int>(2, 900)(gen),
                            std::uniform_int_distribution<int>(2, 900)(gen));
        // Never enlarges, but may hit a whole factor or the same size, so only the pixels are
        // checked here, not which path is taken.
        const cv::Size to(std::uniform_int_distribution<int>(1, from.width)(gen),
                          std::uniform_int_distribution<int>(1, from.height)(gen));
        const cv::Mat src = noise(from, static_cast<unsigned>(i));
        ASSERT_TRUE(same(area_resize(src, to, 3), opencv_area(src, to))) << from << " -> " << to;
    }
}

TEST(AreaResize, LeavesWholeFactorsAndEnlargementsToOpenCv) {
    struct Case {
        cv::Size from, to;
    };
    for (const Case c :
         {Case{{800, 600}, {400, 300}}, Case{{640, 480}, {320, 160}}, Case{{1201, 899}, {1, 1}},
          Case{{900, 900}, {300, 300}}, Case{{6000, 60}, {616, 100}}, Case{{50, 40}, {100, 80}}}) {
        EXPECT_FALSE(area_resize_is_own(c.from, c.to)) << c.from << " -> " << c.to;
        const cv::Mat src = noise(c.from, 3);
        EXPECT_TRUE(same(area_resize(src, c.to, 4), opencv_area(src, c.to)));
    }
}

}  // namespace
}  // namespace lumarix
