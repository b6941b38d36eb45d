/*
 * Tests the stages of matching on small Lab images whose results can be worked out by hand: the
 * transfer of statistics, the darkening of grain, the structure boost with its blurs, and the
 * sequence that joins them. Most inputs carry constant a and b planes, so a stage that should
 * touch only L shows at once if it changes the others. Comparisons of data pointers check that a
 * stage which is switched off hands back its input.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "colour/colour.hpp"
#include "matching/enhancements.hpp"
#include "matching/internal/gaussian_blur.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// The clone keeps the image independent of the caller's Mat. The distinct defaults for a and b
// would reveal swapped or altered channels.
LabImage lab_of(const cv::Mat& L, float a = 3.0f, float b = -4.0f) {
    return LabImage(L.clone(), cv::Mat(L.size(), CV_32FC1, cv::Scalar(a)),
                    cv::Mat(L.size(), CV_32FC1, cv::Scalar(b)));
}

LabImage row_of(std::initializer_list<float> values) {
    cv::Mat L(1, static_cast<int>(values.size()), CV_32FC1);
    int i = 0;
    for (float v : values) L.at<float>(0, i++) = v;
    return lab_of(L);
}

TEST(Transfer, UniformImages) {
    const LabImage uniform = rgb_to_lab(test::uniform_rgb(8, 8, {90, 140, 60}), "sRGB");
    const LabImage varied = rgb_to_lab(test::veined_rgb(8, 64, 3), "sRGB");
    // In the calls below the reference's statistics come second and the target's third; swapping
    // them would reverse the transfer.
    const LabStats su = compute_lab_stats(uniform), sv = compute_lab_stats(varied);

    // Uniform target: every value becomes exactly the reference's mean.
    const LabImage a = transfer_lab_stats(uniform, sv, su);
    // Both uniform: the ratio is 0.5 and again every value is the reference's mean.
    const LabImage other = rgb_to_lab(test::uniform_rgb(4, 4, {10, 20, 30}), "sRGB");
    const LabImage b = transfer_lab_stats(uniform, compute_lab_stats(other), su);
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(a.at(y, x, c), sv.mean[c]);
                EXPECT_EQ(b.at(y, x, c), other.at(0, 0, c));
            }
        }
    }
    // Uniform reference: the target's variation all but disappears.
    const LabImage c = transfer_lab_stats(varied, su, sv);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) EXPECT_NEAR(c.at(y, x, 0), su.mean[0], 1e-5);
}

TEST(Transfer, SameImageKeepsItsValuesForWideChannels) {
    const LabImage lab = rgb_to_lab(test::random_rgb(16, 16, 9), "sRGB");
    const LabStats s = compute_lab_stats(lab);
    const LabImage out = transfer_lab_stats(lab, s, s);
    for (int c = 0; c < 3; ++c) {
        // The test is about wide channels, so a narrow one stops it here. The tolerance below
        // grows with the value: 1e-4 near 0, about 0.01 near 100.
        ASSERT_GE(s.deviation[c], 2.0f);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_NEAR(out.at(y, x, c), lab.at(y, x, c),
                            1e-4f * (1 + std::abs(lab.at(y, x, c))));
    }
}

TEST(Grain, DarkensBelowTheKneeAndClamps) {
    struct Case {
        double strength;
        float in, out;
    };
    // The expected values fit a drop of strength * 5/12 for each unit below 60, then a clamp to
    // 0..100. At strength 1, 30 loses 30 * 5/12 = 12.5 and gives 17.5; at strength 2 it loses 25
    // and gives 5. 10 would fall below zero and stops at 0.
    const Case cases[] = {{1.0, 30, 17.5f}, {1.0, 48, 43}, {1.0, 60, 60},
                          {1.0, 80, 80},    {1.0, 10, 0},  {1.0, -5, 0},
                          {1.0, 120, 100},  {2.0, 30, 5},  {2.0, 48, 38}};
    for (const Case& c : cases) {
        const LabImage out = enhance_grain_contrast(row_of({c.in}), c.strength);
        EXPECT_FLOAT_EQ(out.at(0, 0, 0), c.out) << c.strength << " " << c.in;
        EXPECT_EQ(out.at(0, 0, 1), 3.0f);
        EXPECT_EQ(out.at(0, 0, 2), -4.0f);
    }
    // Its own guard is at 0: a strength of 0.005 still darkens when called directly.
    EXPECT_LT(enhance_grain_contrast(row_of({30}), 0.005).at(0, 0, 0), 30.0f);
    const LabImage in = row_of({30});
    EXPECT_EQ(enhance_grain_contrast(in, 0.0).L().data, in.L().data) << "guard returns the input";
    // An absurd strength darkens fully and never produces NaN.
    EXPECT_EQ(enhance_grain_contrast(row_of({30, 70}), 1e308).at(0, 1, 0), 70.0f);
}

TEST(Structure, BlursMatchOpenCvGaussianBlur) {
    // Sizes above and below the kernel's reach, where the border mirrors repeatedly.
    for (auto [rows, cols] : {std::pair{150, 170}, {10, 7}, {1, 90}, {1, 1}, {45, 2}}) {
        const LabImage lab = rgb_to_lab(test::veined_rgb(rows, cols, 4), "sRGB");
        for (const GaussianSpec& spec : {kCoarseBlur, kFineBlur}) {
            cv::Mat expected;
            // With no border argument OpenCV uses BORDER_REFLECT_101, which mirrors without
            // repeating the edge pixel, so gaussian_blur must do the same by default.
            cv::GaussianBlur(lab.L(), expected, cv::Size(spec.ksize, spec.ksize), spec.sigma,
                             spec.sigma);
            const cv::Mat ours = gaussian_blur(lab.L(), GaussianKernel(spec));
            EXPECT_LT(cv::norm(ours, expected, cv::NORM_INF), 1e-4)
                << rows << "x" << cols << " kernel " << spec.ksize;
        }
    }
    // A width of 81 reaches 40 pixels to each side, the distance on which the step edge test bases
    // its column ranges.
    EXPECT_EQ(kCoarseBlur.ksize, 81);
}

TEST(Structure, UniformPlaneIsUnchangedAndClamped) {
    for (float v : {35.5f, 130.0f}) {
        const LabImage out =
            apply_ai_structure(lab_of(cv::Mat(20, 30, CV_32FC1, cv::Scalar(v))), 2.0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) EXPECT_NEAR(out.at(y, x, 0), std::min(v, 100.0f), 1e-4);
    }
}

TEST(Structure, StepEdgeIsBoostedWithinTheCoarseReach) {
    const int w = 200, step = 100;
    cv::Mat L(3, w, CV_32FC1);
    // All rows are equal, so vertical blurring changes nothing and the middle row can be judged as
    // a one-dimensional signal.
    for (int x = 0; x < w; ++x) L.col(x).setTo(x < step ? 20.0f : 80.0f);
    const LabImage in = lab_of(L);
    const LabImage out = apply_ai_structure(in, 1.0);
    const auto at = [&](int x) { return out.at(1, x, 0); };
    // Right at the step the boost overshoots the range, so the clamp gives exactly 0 and 100.
    EXPECT_EQ(at(step - 1), 0.0f);
    EXPECT_EQ(at(step), 100.0f);
    // Column 60 is the first whose 40-pixel reach touches the bright side, at column 100. On the
    // right the last one affected is 139, which reaches back to 99; hence the uneven bounds of the
    // two loops.
    for (int x = step - 40; x < step - 1; ++x) {
        EXPECT_LT(at(x), 20.0f) << x;
        EXPECT_LE(at(x), at(x - 1)) << "darker nearer the step, column " << x;
    }
    for (int x = step + 1; x <= step + 39; ++x) {
        EXPECT_GT(at(x), 80.0f) << x;
        EXPECT_GE(at(x - 1), at(x)) << x;
    }
    for (int x = 0; x < step - 41; ++x) EXPECT_NEAR(at(x), 20.0f, 1e-4) << x;
    for (int x = step + 41; x < w; ++x) EXPECT_NEAR(at(x), 80.0f, 1e-4) << x;
    EXPECT_EQ(out.row(1, 0), in.row(1, 0)) << "a is shared, not changed";
    EXPECT_EQ(out.row(2, 0), in.row(2, 0));
    EXPECT_EQ(apply_ai_structure(in, 0.01).L().data, in.L().data) << "guard returns the input";
}

TEST(MatchingSequence, GatesAtOneHundredth) {
    const LabImage lab = rgb_to_lab(test::veined_rgb(30, 40, 8), "sRGB");
    const LabStats s = compute_lab_stats(lab);
    const LabImage plain = transfer_lab_stats(lab, s, s);
    // Exactly 0.01 still counts as off, so the result must equal the bare transfer; 0.011 is
    // enough to act.
    const LabImage gated = run_matching_sequence(lab, s, s, test::params("sRGB", 0.01, 0.01));
    const LabImage acted = run_matching_sequence(lab, s, s, test::params("sRGB", 0.011, 0.0));
    EXPECT_EQ(cv::norm(plain.L(), gated.L(), cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(plain.L(), acted.L(), cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace lumarix
