/*
 * Takes Lab means and deviations along several routes and requires them to agree: over a whole
 * image, straight from RGB on several workers, and from row moments combined afterwards. A
 * separate computation in double serves as the yardstick for the first route. Results from RGB are
 * compared bit for bit across worker counts, while runs cut at other places get a tolerance
 * because their sums round differently.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "colour/colour.hpp"
#include "matching/lab_stats.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// The textbook two-pass statistics over all pixels at once.
LabStats two_pass(const LabImage& lab) {
    LabStats s;
    // The product is taken in double, so a large image cannot overflow int.
    const double n = static_cast<double>(lab.rows()) * lab.cols();
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int y = 0; y < lab.rows(); ++y)
            for (int x = 0; x < lab.cols(); ++x) sum += lab.at(y, x, c);
        const double mean = sum / n;
        double sq = 0;
        for (int y = 0; y < lab.rows(); ++y)
            for (int x = 0; x < lab.cols(); ++x)
                sq += (lab.at(y, x, c) - mean) * (lab.at(y, x, c) - mean);
        s.mean[c] = static_cast<float>(mean);
        // The guard is added after narrowing to float, so a flat channel ends at exactly 1e-07f
        // and never at zero.
        s.deviation[c] = static_cast<float>(std::sqrt(sq / n)) + 1e-07f;
    }
    return s;
}

TEST(LabStats, UniformChannelsAreExact) {
    const LabImage lab = rgb_to_lab(test::uniform_rgb(37, 53, {200, 120, 40}), "sRGB");
    const LabStats s = compute_lab_stats(lab);
    for (int c = 0; c < 3; ++c) {
        // All 37 * 53 = 1961 pixels are equal, so the mean must come back as that very float. A
        // small error here would be magnified by the huge ratio that a deviation of 1e-07 leads to
        // in a transfer.
        EXPECT_EQ(s.mean[c], lab.at(0, 0, c));
        EXPECT_EQ(s.deviation[c], 1e-07f);
    }
}

TEST(LabStats, AgreesWithTwoPassStatistics) {
    for (unsigned seed : {1u, 2u}) {
        const LabImage lab = rgb_to_lab(test::veined_rgb(120, 333, seed), "AdobeRGB");
        const LabStats s = compute_lab_stats(lab), ref = two_pass(lab);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(s.mean[c], ref.mean[c]);
            EXPECT_FLOAT_EQ(s.deviation[c], ref.deviation[c]);
        }
    }
}

TEST(LabStats, FromRgbIsBitIdenticalForAnyWorkerCount) {
    const RgbImage rgb = test::random_rgb(211, 97, 5);
    const LabStats whole = compute_lab_stats(rgb_to_lab(rgb, "ProPhoto"));
    // 500 workers are more than the 211 rows, so some of them can have no row to do.
    for (int workers : {1, 2, 3, 7, 16, 500}) {
        const LabStats s = compute_lab_stats_of_rgb(rgb, Profile::ProPhoto, workers);
        EXPECT_EQ(s.mean, whole.mean) << workers;
        EXPECT_EQ(s.deviation, whole.deviation) << workers;
    }
}

TEST(LabStats, GuardRaisesSmallDeviationsOnly) {
    // A deviation of 2 or more is left as it is by the guard; below 2 it grows.
    std::vector<RowMoments> rows(2);
    rows[0].sum = {0, 0, 0};
    rows[1].sum = {8, 1, 0.5};
    rows[0].count = rows[1].count = 1;
    const LabStats s = combine_row_moments(rows);  // values {0, 8}, {0, 1}, {0, 0.5}
    // Neighbouring floats at 4 lie about 4.8e-07 apart, so adding 1e-07 rounds back to 4. At 0.5
    // they lie about 6e-08 apart, so there the guard shows.
    EXPECT_EQ(s.deviation[0], 4.0f);
    EXPECT_GT(s.deviation[1], 0.5f);
    EXPECT_EQ(s.deviation[1], 0.5f + 1e-07f);
    EXPECT_THROW(combine_row_moments({}), std::invalid_argument);
    EXPECT_THROW(combine_row_moments(std::vector<RowMoments>(3)), std::invalid_argument);
}

// Runs of any lengths, empty ones among them, combine into the statistics of
// all their pixels, so a region or a mask needs no reduction of its own.
TEST(LabStats, RunsOfUnequalLengthsCombineIntoTheWhole) {
    const LabImage lab = rgb_to_lab(test::veined_rgb(1, 997, 5), "sRGB");
    const LabStats whole = compute_lab_stats(lab);
    // The image is a single row, so a run of pixels is just an offset into these three plane
    // pointers.
    const float* L = lab.row(0, 0);
    const float* a = lab.row(1, 0);
    const float* b = lab.row(2, 0);
    for (const std::vector<int>& lengths :
         {std::vector<int>{997}, {1, 996}, {500, 0, 497}, {3, 7, 0, 0, 400, 587}, {0, 997, 0}}) {
        std::vector<RowMoments> runs;
        int x = 0;
        for (int n : lengths) {
            runs.push_back(row_moments(L + x, a + x, b + x, n));
            x += n;
        }
        ASSERT_EQ(x, 997);
        const LabStats s = combine_row_moments(runs);
        for (int c = 0; c < 3; ++c) {
            // The added 1 keeps the tolerance from shrinking to nothing when a mean lies near
            // zero.
            EXPECT_NEAR(s.mean[c], whole.mean[c], 1e-4f * (1.0f + std::abs(whole.mean[c])));
            EXPECT_NEAR(s.deviation[c], whole.deviation[c], 1e-4f * whole.deviation[c]);
        }
    }
    // Empty runs change no bit.
    std::vector<RowMoments> runs = {row_moments(L, a, b, 400),
                                    row_moments(L + 400, a + 400, b + 400, 597)};
    const LabStats two = combine_row_moments(runs);
    runs.insert(runs.begin() + 1, RowMoments{});
    runs.push_back(row_moments(L, a, b, 0));
    const LabStats padded = combine_row_moments(runs);
    EXPECT_EQ(two.mean, padded.mean);
    EXPECT_EQ(two.deviation, padded.deviation);
}

}  // namespace
}  // namespace lumarix
