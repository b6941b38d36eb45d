// Strength and channel choice: the pipeline against the whole-image
// operations, and what each setting does to the statistics.

#include <gtest/gtest.h>

#include <cmath>

#include "colour/colour.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/matching.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// Takes the parameters by value, so a shared base such as plain stays unchanged between calls.
MatchParams with(MatchParams p, double strength, MatchChannels channels) {
    p.strength = strength;
    p.channels = channels;
    return p;
}

// The whole-image operations one after the other, in RGB.
RgbImage reference_result(const RgbImage& ref, const RgbImage& tgt, const MatchParams& p) {
    // The target's Lab image is kept because it is used twice, for its statistics and as the input
    // of the sequence. The reference is needed for its statistics alone.
    const LabImage lab = rgb_to_lab(tgt, p.profile);
    const LabStats rs = compute_lab_stats(rgb_to_lab(ref, p.profile));
    return lab_to_rgb(run_matching_sequence(lab, rs, compute_lab_stats(lab), p), p.profile);
}

TEST(MatchControls, FullRunsAndPreviewsEqualTheWholeImageOperations) {
    const RgbImage ref = test::veined_rgb(90, 120, 31);
    const RgbImage tgt = test::veined_rgb(600, 260, 32);  // 2 strips of 300 rows on 2+ workers
    struct Case {
        const char* cs;
        double grain, structure;
        EdgeMode edges;
        double strength;
        MatchChannels channels;
    };
    // The cases cross strengths from 0 to 1 with the three channel choices, both edge modes, and
    // grain and structure switched on separately and together, so a shortcut taken for one setting
    // cannot hide behind another.
    const Case cases[] = {
        {"sRGB", 0.0, 0.0, EdgeMode::mirrored, 0.0, MatchChannels::all},
        {"sRGB", 1.0, 2.0, EdgeMode::mirrored, 0.35, MatchChannels::all},
        {"AdobeRGB", 0.0, 3.0, EdgeMode::wrapped, 0.7, MatchChannels::lightness},
        {"ProPhoto", 2.0, 0.0, EdgeMode::mirrored, 1.0, MatchChannels::colour},
        {"sRGB", 1.5, 2.5, EdgeMode::wrapped, 0.5, MatchChannels::colour},
        {"sRGB", 0.0, 2.0, EdgeMode::mirrored, 1.0, MatchChannels::lightness},
    };
    for (const Case& c : cases) {
        const MatchParams p =
            with(test::params(c.cs, c.grain, c.structure, c.edges), c.strength, c.channels);
        SCOPED_TRACE(std::string(c.cs) + " strength " + std::to_string(c.strength) + " channels " +
                     std::to_string(static_cast<int>(c.channels)));
        // Computed once per case and compared for exact equality, so neither the strip borders nor
        // the worker count may change a single byte.
        const RgbImage expected = reference_result(ref, tgt, p);
        for (int workers : {1, 3, 8}) {
            EXPECT_TRUE(process_multicore(ref, tgt, p, workers) == expected) << workers;
        }
        // A target within the preview size is previewed as it is.
        EXPECT_TRUE(quick_preview_process(ref, tgt, p, 900, 4) == expected);
    }
}

TEST(MatchControls, NoStrengthGivesTheTargetBackWithinOneLevel) {
    const RgbImage ref = test::veined_rgb(60, 60, 3);
    const RgbImage tgt = test::random_rgb(120, 90, 4);
    for (const char* cs : {"sRGB", "AdobeRGB", "ProPhoto"}) {
        for (MatchChannels channels :
             {MatchChannels::all, MatchChannels::lightness, MatchChannels::colour}) {
            // With grain and structure at 0 too, what remains is the trip to Lab and back. Its
            // rounding to 8 bits may cost a level, so equality would be too strict.
            const RgbImage out =
                process_multicore(ref, tgt, with(test::params(cs, 0.0, 0.0), 0.0, channels), 2);
            cv::Mat diff;
            cv::absdiff(out.mat(), tgt.mat(), diff);
            double largest = 0;
            // minMaxLoc takes multi-channel data only without locations, so the three channels are
            // laid out as one before the largest difference is sought.
            cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
            EXPECT_LE(largest, 1.0) << cs;
        }
    }
}

TEST(MatchControls, ChannelsAndStrengthMoveTheStatisticsAsTheySay) {
    const LabImage ref = rgb_to_lab(test::veined_rgb(80, 80, 7));
    const LabImage tgt = rgb_to_lab(test::random_rgb(70, 90, 8));
    const LabStats rs = compute_lab_stats(ref), ts = compute_lab_stats(tgt);
    const MatchParams plain = test::params("sRGB", 0.0, 0.0);
    // The statistics are taken from the Lab result directly. Going through RGB would clip and
    // round the values, and the means would no longer land on the reference's.
    const auto stats_of = [&](double strength, MatchChannels channels) {
        return compute_lab_stats(transfer_lab_stats(tgt, rs, ts, with(plain, strength, channels)));
    };
    const LabStats all = stats_of(1.0, MatchChannels::all);
    const LabStats lightness = stats_of(1.0, MatchChannels::lightness);
    const LabStats colour = stats_of(1.0, MatchChannels::colour);
    const LabStats half = stats_of(0.5, MatchChannels::all);
    for (int c = 0; c < 3; ++c) {
        // The tolerance grows with the reference mean, and the added 1 leaves room for a and b
        // means close to zero.
        const float tol = 1e-3f * (1.0f + std::abs(rs.mean[c]));
        EXPECT_NEAR(all.mean[c], rs.mean[c], tol) << c;
        // The deviation's tolerance is purely relative: a reference deviation of 20 allows an
        // error of 0.02.
        EXPECT_NEAR(all.deviation[c], rs.deviation[c], 1e-3f * rs.deviation[c]) << c;
        // The channels not chosen keep the target's statistics; the chosen ones move.
        EXPECT_NEAR(lightness.mean[c], c == 0 ? rs.mean[c] : ts.mean[c], tol) << c;
        // Index 0 is lightness, so the colour choice must leave it at the target's mean and move
        // indices 1 and 2, the mirror image of the lightness choice.
        EXPECT_NEAR(colour.mean[c], c == 0 ? ts.mean[c] : rs.mean[c], tol) << c;
        // Half the strength: half the way, for the means.
        EXPECT_NEAR(half.mean[c], (rs.mean[c] + ts.mean[c]) / 2, tol) << c;
    }
    // Not-a-number compares false with both bounds. A check that rejects values below 0 or above 1
    // would let it through, so the range test has to demand a value inside.
    for (double bad : {-0.01, 1.01, std::nan("")}) {
        EXPECT_THROW(prepare_match(with(plain, bad, MatchChannels::all), rs, ts),
                     std::invalid_argument)
            << bad;
    }
    // Channels not moved keep every value of the target.
    const LabImage kept =
        transfer_lab_stats(tgt, rs, ts, with(plain, 1.0, MatchChannels::lightness));
    // An infinity norm of 0 means that no value of the plane differs. Equal statistics alone would
    // not show that, since moved values can still share a mean.
    EXPECT_EQ(cv::norm(test::plane_of(kept, 1), test::plane_of(tgt, 1), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(test::plane_of(kept, 2), test::plane_of(tgt, 2), cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace lumarix
