// The histogram and linear methods, and statistics from a region or a mask:
// the pipeline against the whole-image operations, and what each does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "colour/colour.hpp"
#include "colour/failures.hpp"
#include "colour/transfer_curves.hpp"
#include "matching/match_stats.hpp"
#include "matching/matching.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// The defaults give a full-strength match on all channels, so a test that is about the method
// alone names nothing else.
MatchParams of_method(MatchParams p, MatchMethod method, double strength = 1.0,
                      MatchChannels channels = MatchChannels::all) {
    p.method = method;
    p.strength = strength;
    p.channels = channels;
    return p;
}

RgbImage whole_image_result(const RgbImage& ref, const RgbImage& tgt, const MatchParams& p) {
    const LabImage lab = rgb_to_lab(tgt, p.profile);
    // Each image's statistics come from its own area, and all kinds are requested, so the same
    // helper serves the three methods.
    const MatchStats rs = match_stats_of_rgb(ref, p.profile, p.reference_area, kEveryStatistic, 1);
    // The target's statistics may come from a part of it, yet the sequence below runs over the
    // whole Lab image. An area limits what is measured and not what is changed.
    const MatchStats ts = match_stats_of_lab(lab, p.target_area, kEveryStatistic, 1);
    return lab_to_rgb(run_matching_sequence(lab, rs, ts, p), p.profile);
}

std::shared_ptr<const cv::Mat> left_half_mask(int rows, int cols) {
    // The mask starts with no pixel chosen. With an odd number of columns, cols / 2 rounds down
    // and the middle column stays out.
    cv::Mat m(rows, cols, CV_8UC1, cv::Scalar(0));
    // 200 rather than 255 shows that a pixel need not be at full value to count. A mask of 127
    // throughout counts as holding no pixel in a later test.
    m.colRange(0, cols / 2).setTo(200);
    return std::make_shared<const cv::Mat>(std::move(m));
}

TEST(MatchMethods, FullRunsAndPreviewsEqualTheWholeImageOperations) {
    const RgbImage ref = test::veined_rgb(110, 90, 41);
    const RgbImage tgt = test::veined_rgb(560, 300, 42);
    MatchParams in_areas = test::params("sRGB", 0.0, 2.0);
    // The reference is limited by a rectangle and the target by a mask, so one set of parameters
    // exercises both ways of choosing pixels.
    in_areas.reference_area.region = PixelRect{10, 20, 60, 50};
    in_areas.target_area.mask = left_half_mask(560, 300);
    struct Case {
        MatchParams base;
        MatchMethod method;
        double strength;
        MatchChannels channels;
    };
    // The list pairs the methods with partial strength, single channel groups, wrapped edges,
    // grain and structure, and then repeats all three methods with statistics taken from areas.
    const Case cases[] = {
        {test::params("sRGB", 0.0, 0.0), MatchMethod::histogram, 1.0, MatchChannels::all},
        {test::params("AdobeRGB", 1.0, 2.0), MatchMethod::histogram, 0.6, MatchChannels::all},
        {test::params("sRGB", 0.0, 3.0, EdgeMode::wrapped), MatchMethod::histogram, 1.0,
         MatchChannels::colour},
        {test::params("sRGB", 0.0, 0.0), MatchMethod::linear, 1.0, MatchChannels::all},
        {test::params("ProPhoto", 1.5, 2.5), MatchMethod::linear, 0.4, MatchChannels::all},
        {test::params("sRGB", 0.0, 2.0, EdgeMode::wrapped), MatchMethod::linear, 1.0,
         MatchChannels::lightness},
        {test::params("sRGB", 0.0, 2.0), MatchMethod::linear, 1.0, MatchChannels::colour},
        {in_areas, MatchMethod::mean_deviation, 1.0, MatchChannels::all},
        {in_areas, MatchMethod::histogram, 1.0, MatchChannels::all},
        {in_areas, MatchMethod::linear, 0.8, MatchChannels::all},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The cases have no names, so the trace carries the position in the list, counted from 0.
        SCOPED_TRACE("case " + std::to_string(i++));
        const MatchParams p = of_method(c.base, c.method, c.strength, c.channels);
        const RgbImage expected = whole_image_result(ref, tgt, p);
        // Statistics are gathered in parallel as well as pixels, so a histogram or covariance that
        // depended on how the rows were shared out would show here as a differing byte.
        for (int workers : {1, 2, 7}) {
            EXPECT_TRUE(process_multicore(ref, tgt, p, workers) == expected) << workers;
        }
        // The target's longer side is 560, below 900, so the preview does not shrink it and can be
        // held to the same bytes.
        EXPECT_TRUE(quick_preview_process(ref, tgt, p, 900, 3) == expected);
    }
}

// The value below which a share q of a channel's values lie.
float quantile(const cv::Mat& plane, double q) {
    // The values are copied because sorting must not disturb the image. The plane has to hold
    // floats and at least one value, since size() - 1 would wrap around on an empty one.
    std::vector<float> v(plane.begin<float>(), plane.end<float>());
    std::sort(v.begin(), v.end());
    // The rank is cut down to a whole index and not interpolated: with 40000 values, 0.05 * 39999
    // = 1999.95 picks index 1999.
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// Each worker counts into a range of bins it widens as values arrive: rows
// whose values leap from one end of the channels to the other, and past both
// ends, count as the histogram's definition says, however the rows are shared
// out and whichever part of each row an area holds.
TEST(MatchStatistics, HistogramsCountEveryValueInItsBinForAnyWorkerCount) {
    constexpr int kRows = 37, kCols = 301;
    const double low[3] = {0.0, -256.0, -256.0}, high[3] = {100.0, 256.0, 256.0};
    cv::Mat planes[3];
    std::mt19937 gen(18);
    for (int c = 0; c < 3; ++c) {
        planes[c].create(kRows, kCols, CV_32F);
        for (int y = 0; y < kRows; ++y) {
            // Rows alternately near the low end, near the high end, spread over
            // everything, and beyond either end.
            const double from = y % 4 == 0 ? low[c] : y % 4 == 1 ? high[c] - 2.0 : low[c] - 30.0;
            const double to = y % 4 == 0 ? low[c] + 2.0 : high[c] + (y % 4 == 3 ? 30.0 : 0.0);
            std::uniform_real_distribution<double> value(from, to);
            for (int x = 0; x < kCols; ++x) {
                planes[c].at<float>(y, x) = static_cast<float>(value(gen));
            }
        }
    }
    const LabImage lab(std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
    StatsArea area;
    area.mask = left_half_mask(kRows, kCols);
    for (const bool masked : {false, true}) {
        const StatsArea& used = masked ? area : StatsArea{};
        for (int c = 0; c < 3; ++c) {
            // The histogram by its definition, in bins of either width.
            const auto counted = [&](HistogramBins width) {
                ChannelHistogram h = empty_histogram(c, width);
                const auto bins = static_cast<std::int64_t>(h.counts.size());
                const double steps_per_bin = std::ldexp(1.0, h.offset_bits);
                for (int y = 0; y < kRows; ++y) {
                    for (int x = 0; x < (masked ? kCols / 2 : kCols); ++x) {
                        const double t = std::clamp((lab.at(y, x, c) - h.low) / h.width, 0.0,
                                                    static_cast<double>(bins) - 0x1p-20);
                        const auto bin = static_cast<std::size_t>(t);
                        const auto offset = static_cast<std::uint64_t>(
                            (t - static_cast<double>(bin)) * steps_per_bin);
                        h.counts[bin] += 1;
                        h.offset_sums[bin] += offset;
                        h.offset_squares[bin] += offset * offset;
                    }
                }
                keep_filled_bins(h);
                return h;
            };
            const ChannelHistogram expected = counted(HistogramBins::fine);
            const ChannelHistogram coarse = counted(HistogramBins::coarse);
            for (const int workers : {1, 3, 8, 37}) {
                const MatchStats s = match_stats_of_lab(lab, used, {false, true}, workers);
                ASSERT_TRUE(s.has_histograms);
                const std::string at = "channel " + std::to_string(c) + ", " +
                                       std::to_string(workers) + " workers, masked " +
                                       std::to_string(masked);
                EXPECT_EQ(s.histograms[c].first, expected.first) << at;
                EXPECT_EQ(s.histograms[c].counts, expected.counts) << at;
                EXPECT_EQ(s.histograms[c].offset_sums, expected.offset_sums) << at;
                EXPECT_EQ(s.histograms[c].offset_squares, expected.offset_squares) << at;
                // The same values in the coarse bins, from the fine ones.
                const ChannelHistogram merged = coarsened(s.histograms[c], c);
                EXPECT_EQ(merged.first, coarse.first) << at;
                EXPECT_EQ(merged.counts, coarse.counts) << at;
                EXPECT_EQ(merged.offset_sums, coarse.offset_sums) << at;
                EXPECT_EQ(merged.offset_squares, coarse.offset_squares) << at;
            }
        }
    }
}

// The bins held run from the lowest value's to the highest's, whichever rows,
// and so whichever worker, hold them: here the highest in the first rows and the
// lowest in the last.
TEST(MatchStatistics, HistogramsHoldTheSameBinsWhicheverWorkerHoldsTheEnds) {
    cv::Mat planes[3];
    for (cv::Mat& p : planes) {
        p.create(8, 5, CV_32F);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 5; ++x) p.at<float>(y, x) = 50.0f - 3.0f * y + 0.1f * x;
        }
    }
    const LabImage lab(std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
    const MatchStats one = match_stats_of_lab(lab, {}, {false, true}, 1);
    for (const int workers : {2, 4, 8}) {
        const MatchStats s = match_stats_of_lab(lab, {}, {false, true}, workers);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(s.histograms[c].first, one.histograms[c].first) << workers << " workers";
            EXPECT_EQ(s.histograms[c].counts, one.histograms[c].counts) << workers << " workers";
            EXPECT_EQ(s.histograms[c].offset_sums, one.histograms[c].offset_sums);
            EXPECT_EQ(s.histograms[c].offset_squares, one.histograms[c].offset_squares);
        }
    }
    // From the lowest value's bin to the highest's, in the fine bins.
    const auto bin = [](float v) {
        return static_cast<std::size_t>(static_cast<double>(v) * 1024.0);
    };
    EXPECT_EQ(one.histograms[0].first, bin(29.0f));
    EXPECT_EQ(one.histograms[0].counts.size(), bin(50.4f) - bin(29.0f) + 1);
}

// The lightness of the sRGB grey half a code value above the grey of lightness L:
// where the histogram method lands L, so that the way back, which truncates,
// rounds it.
double raised_lightness(double L) {
    const double fy = (L + 16.0) / 116.0;
    const double Y = fy * fy * fy > kLabEpsilon ? fy * fy * fy : (116.0 * fy - 16.0) / kLabKappa;
    const double code = std::min(255.0, static_cast<double>(encode(Profile::sRGB, Y)) + 0.5);
    const double up = decode(Profile::sRGB, code / 255.0);
    const double f = up > kLabEpsilon ? std::cbrt(up) : (kLabKappa * up + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

TEST(MatchMethods, TheHistogramMethodGivesTheReferencesDistribution) {
    // A reference with a skewed, two-peaked distribution that no shift and scale can reach.
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> spread(0, 40);
    const RgbImage ref = test::make_rgb(200, 200, [&](int y, int x) {
        const int v = (x * 7 + y * 3) % 10 < 7 ? 30 + spread(gen) : 180 + spread(gen);
        return cv::Vec3b(static_cast<uchar>(v), static_cast<uchar>(v / 2 + spread(gen)),
                         static_cast<uchar>(255 - v - spread(gen)));
    });
    const RgbImage tgt = test::random_rgb(180, 240, 9);
    const LabImage ref_lab = rgb_to_lab(ref), tgt_lab = rgb_to_lab(tgt);
    const MatchStats rs = match_stats_of_lab(ref_lab, {}, kEveryStatistic, 1);
    const MatchStats ts = match_stats_of_lab(tgt_lab, {}, kEveryStatistic, 1);
    // In Lab, before the way back to RGB clips what the profile cannot hold.
    const MatchParams plain = test::params("sRGB", 0.0, 0.0);
    const LabImage out = transfer_lab(tgt_lab, rs, ts, of_method(plain, MatchMethod::histogram));
    const LabImage by_moments = transfer_lab(tgt_lab, rs, ts, plain);
    for (int c = 0; c < 3; ++c) {
        double worst = 0.0, worst_moments = 0.0;
        for (double q : {0.05, 0.2, 0.5, 0.65, 0.8, 0.95}) {
            const float value = quantile(test::plane_of(ref_lab, c), q);
            // Lightness raised by what the truncating way back to 8 bits takes off.
            const auto want = static_cast<float>(c == 0 ? raised_lightness(value) : value);
            worst = std::max(
                worst, std::abs(static_cast<double>(quantile(test::plane_of(out, c), q) - want)));
            worst_moments = std::max(
                worst_moments,
                std::abs(static_cast<double>(quantile(test::plane_of(by_moments, c), q) - want)));
        }
        // Within the bins' width; far closer than mean and deviation get.
        EXPECT_LT(worst, 0.1) << "channel " << c;
        EXPECT_LT(worst * 10, worst_moments) << "channel " << c;
    }
}

// A one-row image whose three channels each hold `values`, in that order.
LabImage lab_row_of(const std::vector<float>& values) {
    const int n = static_cast<int>(values.size());
    cv::Mat planes[3];
    for (cv::Mat& p : planes) {
        p.create(1, n, CV_32FC1);
        std::copy(values.begin(), values.end(), p.ptr<float>(0));
    }
    return LabImage(std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
}

std::vector<float> repeated(std::initializer_list<std::pair<float, int>> runs) {
    std::vector<float> v;
    for (const auto& [value, count] : runs)
        v.insert(v.end(), static_cast<std::size_t>(count), value);
    return v;
}

// A value that repeats takes the reference's value at the middle of its share of
// the pixels: on a reference of few values, one of them.
TEST(MatchMethods, TheHistogramMethodMapsARepeatedValueToTheMiddleOfItsShare) {
    struct Case {
        std::vector<float> target, reference;
        std::vector<std::pair<float, float>> expected;  // a target value and what it becomes
    };
    const Case cases[] = {
        // Each half of the target over a part of the reference's two values.
        {repeated({{10.0f, 2}, {20.0f, 2}}),
         repeated({{30.0f, 3}, {40.0f, 5}}),
         {{10.0f, 30.0f}, {20.0f, 40.0f}}},
        // Values just over a bin's width apart, and a reference of uneven shares.
        {repeated({{50.0f, 3}, {50.01f, 1}, {70.25f, 4}}),
         repeated({{12.5f, 1}, {13.0f, 2}, {60.0f, 5}}),
         {{50.0f, 13.0f}, {50.01f, 60.0f}, {70.25f, 60.0f}}},
        // More target pixels than reference ones.
        {repeated({{5.0f, 2}, {6.0f, 1}}),
         repeated({{8.0f, 1}, {9.0f, 1}}),
         {{5.0f, 8.0f}, {6.0f, 9.0f}}},
        // A reference of many values under one of the target's: their middle one.
        {repeated({{-3.0f, 1}, {4.0f, 1}}),
         {-20.0f, -10.0f, -7.5f, 11.0f, 12.0f, 13.0f},
         {{-3.0f, -10.0f}, {4.0f, 12.0f}}},
    };
    const MatchParams plain = of_method(test::params("sRGB", 0.0, 0.0), MatchMethod::histogram);
    for (const Case& c : cases) {
        const LabImage tgt = lab_row_of(c.target), ref = lab_row_of(c.reference);
        const MatchStats rs = match_stats_of_lab(ref, {}, kEveryStatistic, 1);
        const MatchStats ts = match_stats_of_lab(tgt, {}, kEveryStatistic, 1);
        const LabImage out = transfer_lab(tgt, rs, ts, plain);
        for (int ch = 1; ch < 3; ++ch) {  // a and b: L's range holds only [0, 100]
            for (int x = 0; x < tgt.cols(); ++x) {
                for (const auto& [value, want] : c.expected) {
                    if (tgt.at(0, x, ch) == value) {
                        EXPECT_NEAR(out.at(0, x, ch), want, 2e-5) << value << " channel " << ch;
                    }
                }
            }
        }
    }
}

// The 1-D distance between two channels' values, each sorted (equal counts).
double channel_distance(const cv::Mat& a, const cv::Mat& b) {
    std::vector<float> u(a.begin<float>(), a.end<float>()), v(b.begin<float>(), b.end<float>());
    std::sort(u.begin(), u.end());
    std::sort(v.begin(), v.end());
    double sum = 0.0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        const double d = static_cast<double>(u[i]) - static_cast<double>(v[i]);
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(u.size()));
}

// Each distinct value of `target` at the reference's value of the share of pixels
// below and at it (and, when `shifted`, half its own share more), interpolated
// between the reference's distinct values (each at the share below and at it);
// lightness then raised when `shifted`. Every distinct value mapped on its own,
// by sorting; unshifted, the usual histogram matching.
cv::Mat matched_by_distinct_values(const cv::Mat& target, const cv::Mat& reference, bool shifted,
                                   bool lightness) {
    std::vector<float> r(reference.begin<float>(), reference.end<float>());
    std::sort(r.begin(), r.end());
    std::vector<double> r_share;
    std::vector<float> r_value;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (i + 1 < r.size() && r[i + 1] == r[i]) continue;
        r_share.push_back(static_cast<double>(i + 1) / static_cast<double>(r.size()));
        r_value.push_back(r[i]);
    }
    std::vector<float> t(target.begin<float>(), target.end<float>());
    std::sort(t.begin(), t.end());
    const auto n = static_cast<double>(t.size());
    cv::Mat out(target.size(), CV_32FC1);
    for (int y = 0; y < target.rows; ++y) {
        for (int x = 0; x < target.cols; ++x) {
            const float v = target.at<float>(y, x);
            const auto below = std::lower_bound(t.begin(), t.end(), v) - t.begin();
            const auto at_most = std::upper_bound(t.begin(), t.end(), v) - t.begin();
            const double share = std::min(
                1.0,
                (static_cast<double>(at_most) + 0.5 * static_cast<double>(at_most - below)) / n);
            const std::size_t k = static_cast<std::size_t>(
                std::lower_bound(r_share.begin(), r_share.end(), share) - r_share.begin());
            double m;
            if (k == 0 || k >= r_share.size()) {
                m = r_value[std::min(k, r_value.size() - 1)];
            } else {
                const double f = (share - r_share[k - 1]) / (r_share[k] - r_share[k - 1]);
                m = r_value[k - 1] + f * (r_value[k] - r_value[k - 1]);
            }
            out.at<float>(y, x) =
                static_cast<float>(shifted && lightness ? raised_lightness(m) : m);
        }
    }
    return out;
}

// The root mean square of the differences of two planes.
double rms_difference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::subtract(a, b, d, cv::noArray(), CV_64F);
    return std::sqrt(cv::mean(d.mul(d))[0]);
}

// A target of many distinct values lands where mapping each of them on its own
// puts it, to within what bins 1/1024 wide blur: from values that are nearly all
// distinct onto a reference of fewer, and onto one of as many. A target of few
// values (a palette; here 171 a channel) lands at least as close to the
// reference's values as the usual matching of every distinct value.
TEST(MatchMethods, TheHistogramMethodLandsWhereEachDistinctValueGoes) {
    struct Case {
        RgbImage reference, target;
        bool palette;
    };
    const Case cases[] = {{test::veined_rgb(300, 200, 31), test::random_rgb(250, 240, 32), false},
                          {test::random_rgb(200, 300, 33), test::random_rgb(240, 250, 35), false},
                          {test::random_rgb(200, 300, 33), test::veined_rgb(240, 250, 34), true}};
    const MatchParams plain = of_method(test::params("sRGB", 0.0, 0.0), MatchMethod::histogram);
    for (const Case& k : cases) {
        const LabImage ref_lab = rgb_to_lab(k.reference), tgt_lab = rgb_to_lab(k.target);
        const MatchStats rs = match_stats_of_lab(ref_lab, {}, kEveryStatistic, 1);
        const MatchStats ts = match_stats_of_lab(tgt_lab, {}, kEveryStatistic, 1);
        const LabImage out = transfer_lab(tgt_lab, rs, ts, plain);
        for (int c = 0; c < 3; ++c) {
            const cv::Mat want = test::plane_of(ref_lab, c), ours = test::plane_of(out, c);
            const cv::Mat exact =
                matched_by_distinct_values(test::plane_of(tgt_lab, c), want, !k.palette, c == 0);
            if (k.palette) {
                EXPECT_LE(channel_distance(ours, want), channel_distance(exact, want))
                    << "channel " << c;
            } else {
                EXPECT_LT(rms_difference(ours, exact), 0.004) << "channel " << c;
            }
        }
    }
}

// A target of more values than a palette holds, each in a bin of its own: each
// value lands exactly on the straight line between the reference's values, half
// its share above the top of its share; lightness raised as the way back asks.
TEST(MatchMethods, TheHistogramMethodPutsEachValueOnTheLineBetweenTheReferences) {
    constexpr int kValues = 600;
    std::vector<float> target(kValues);
    for (int i = 0; i < kValues; ++i) target[static_cast<std::size_t>(i)] = 20.0f + 0.05f * i;
    // The reference's 30 at share 3/8, 40 at share 1: below 3/8 the target takes
    // 30, above it the straight line from 30 up to 40.
    const LabImage tgt = lab_row_of(target), ref = lab_row_of(repeated({{30.0f, 3}, {40.0f, 5}}));
    const MatchStats rs = match_stats_of_lab(ref, {}, kEveryStatistic, 1);
    const MatchStats ts = match_stats_of_lab(tgt, {}, kEveryStatistic, 3);
    const LabImage out = transfer_lab(
        tgt, rs, ts, of_method(test::params("sRGB", 0.0, 0.0), MatchMethod::histogram));
    for (int i = 0; i < kValues; ++i) {
        const double share = std::min(1.0, (i + 1.5) / kValues);
        const double want =
            share <= 3.0 / 8.0 ? 30.0 : 30.0 + 10.0 * (share - 3.0 / 8.0) / (5.0 / 8.0);
        for (int c = 0; c < 3; ++c) {
            const double expected = c == 0 ? raised_lightness(want) : want;
            EXPECT_NEAR(out.at(0, i, c), expected, c == 0 ? 1e-3 : 2e-5)
                << "value " << target[static_cast<std::size_t>(i)] << " channel " << c;
        }
    }
}

cv::Matx33d covariance_of(const LabImage& lab) {
    const MatchStats s = match_stats_of_lab(lab, {}, kEveryStatistic, 1);
    cv::Matx33d m;
    // The nine values are unpacked row by row, so i = 5 goes to row 1, column 2. A covariance is
    // symmetric, so reading it by columns would give the same matrix.
    for (int i = 0; i < 9; ++i) m(i / 3, i % 3) = s.covariance[i];
    return m;
}

TEST(MatchMethods, TheLinearMethodGivesTheReferencesCovariance) {
    const RgbImage ref = test::veined_rgb(150, 150, 13);
    const RgbImage tgt = test::random_rgb(160, 140, 14);
    const LabImage ref_lab = rgb_to_lab(ref), tgt_lab = rgb_to_lab(tgt);
    const MatchStats rs = match_stats_of_lab(ref_lab, {}, kEveryStatistic, 1);
    const MatchStats ts = match_stats_of_lab(tgt_lab, {}, kEveryStatistic, 1);
    // In Lab, before any clipping to the profile's gamut, the covariance is the reference's.
    const LabImage moved = transfer_lab(
        tgt_lab, rs, ts, of_method(test::params("sRGB", 0.0, 0.0), MatchMethod::linear));
    // The covariance is measured again from the moved pixels, so the check covers the transfer as
    // applied and not just the matrix it was built from.
    const cv::Matx33d got = covariance_of(moved), want = covariance_of(ref_lab);
    // The error is the size of the difference matrix relative to the wanted one, so small entries
    // are not held to a tolerance of their own.
    EXPECT_LT(cv::norm(got - want) / cv::norm(want), 1e-3) << got << "\n" << want;
    // No extra statistic is requested here, and the moments are still filled in. The mean needs
    // its own check because a covariance does not change when all values shift.
    const MatchStats ms = match_stats_of_lab(moved, {}, {}, 1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(ms.moments.mean[c], rs.moments.mean[c], 1e-3);
    // A target of one colour takes the reference's mean, with no NaN.
    const LabImage flat = rgb_to_lab(test::uniform_rgb(20, 20, {120, 80, 60}));
    // One colour has a covariance of zero, which has no inverse, so the linear method must cope
    // with it instead of dividing by it.
    const LabImage flat_out =
        transfer_lab(flat, rs, match_stats_of_lab(flat, {}, kEveryStatistic, 1),
                     of_method(test::params("sRGB", 0.0, 0.0), MatchMethod::linear));
    // A comparison with not-a-number is false, so EXPECT_NEAR also fails if one comes out.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(flat_out.at(5, 5, c), rs.moments.mean[c], 1e-3);
}

TEST(StatisticsAreas, ARegionOrAMaskChoosesThePixelsButTheWholeTargetIsMatched) {
    // A reference dark on the left, bright on the right.
    const RgbImage ref = test::make_rgb(100, 200, [](int, int x) {
        // Each half has one colour, so statistics that stray into the other half shift the mean
        // far from the expected one.
        return x < 100 ? cv::Vec3b(30, 40, 50) : cv::Vec3b(220, 210, 200);
    });
    const RgbImage tgt = test::random_rgb(90, 120, 3);
    // The dark half has one colour, so a 4x4 image of it has the same mean and the reference's
    // size does not matter.
    const LabStats dark = compute_lab_stats(rgb_to_lab(test::uniform_rgb(4, 4, {30, 40, 50})));
    MatchParams by_region = test::params("sRGB", 0.0, 0.0);
    by_region.reference_area.region = PixelRect{0, 0, 100, 100};
    MatchParams by_mask = test::params("sRGB", 0.0, 0.0);
    by_mask.reference_area.mask = left_half_mask(100, 200);
    for (const MatchParams& p : {by_region, by_mask}) {
        const RgbImage out = process_multicore(ref, tgt, p, 3);
        // The result keeps the target's full size, although the statistics came from a part of the
        // reference.
        ASSERT_EQ(out.rows(), 90);
        ASSERT_EQ(out.cols(), 120);
        const LabStats s = compute_lab_stats(rgb_to_lab(out));
        // The chosen half has almost no deviation, so the target collapses to nearly one
        // lightness, and 0.6 leaves room for rounding to 8 bits. Statistics over both halves would
        // put the mean about midway between dark and bright.
        EXPECT_NEAR(s.mean[0], dark.mean[0], 0.6);
    }
}

TEST(StatisticsAreas, AnAreaWithoutPixelsOrOutsideTheImageIsAClearError) {
    const RgbImage img = test::veined_rgb(50, 60, 1);
    // Turns only an InputError into text. An exception of another type escapes and fails the test,
    // so the checks below pin the type as well as the message.
    const auto fails = [&](const MatchParams& p) {
        try {
            process_multicore(img, img, p, 2);
        } catch (const InputError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    MatchParams empty_mask = test::params("sRGB", 0.0, 2.0);
    // The mask has the right size and is not zero, yet 127 is too low for a pixel to count, so the
    // area turns out empty.
    empty_mask.target_area.mask = std::make_shared<const cv::Mat>(50, 60, CV_8UC1, cv::Scalar(127));
    EXPECT_EQ(fails(empty_mask), "the statistics area holds no pixel");
    MatchParams outside = test::params("sRGB", 0.0, 2.0);
    outside.reference_area.region = PixelRect{50, 10, 20, 10};
    // The image has 50 rows and 60 columns, and the message gives columns first.
    EXPECT_NE(fails(outside).find("is not inside the 60x50 image"), std::string::npos);
    MatchParams wrong_size = test::params("sRGB", 0.0, 2.0);
    // The mask's sides are swapped against the image. Both have 3000 pixels, so comparing the
    // pixel count would not catch it.
    wrong_size.reference_area.mask = left_half_mask(60, 50);
    EXPECT_NE(fails(wrong_size).find("mask is 50x60"), std::string::npos);
    MatchParams nothing = test::params("sRGB", 0.0, 2.0);
    // A region with a zero extent is refused as a region, with a different message from that of a
    // mask that chooses nothing.
    nothing.target_area.region = PixelRect{0, 0, 0, 10};
    EXPECT_NE(fails(nothing).find("not inside"), std::string::npos);
}

// The largest difference between the result's Lab means and deviations and the reference's.
float distance_to(const RgbImage& result, const LabStats& reference) {
    const LabStats got = compute_lab_stats(rgb_to_lab(result));
    float worst = 0.0f;
    for (int c = 0; c < 3; ++c) {
        // Means and deviations share one maximum, so the distance falls only when the worst of the
        // six figures improves.
        worst = std::max({worst, std::abs(got.mean[c] - reference.mean[c]),
                          std::abs(got.deviation[c] - reference.deviation[c])});
    }
    return worst;
}

TEST(GamutFit, TheClippedResultLandsNearerTheReferenceAndNeverFurther) {
    // A reference of saturated reds and greens, half of which a shifted and
    // scaled grey target cannot reach without leaving sRGB.
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> jitter(0, 30);
    const RgbImage saturated = test::make_rgb(160, 160, [&](int y, int x) {
        // Squares of 8 pixels alternate between red of 225 to 255 and green of 200 to 230, so both
        // colours sit close to the edge of what sRGB holds.
        return (x / 8 + y / 8) % 2 ? cv::Vec3b(static_cast<uchar>(225 + jitter(gen) % 31), 10, 20)
                                   : cv::Vec3b(15, static_cast<uchar>(200 + jitter(gen)), 30);
    });
    const RgbImage gentle = test::veined_rgb(160, 160, 12);
    const RgbImage target = test::veined_rgb(300, 420, 13);
    struct Case {
        // The cases point at the images above instead of copying them, so those have to outlive
        // the list.
        const RgbImage* reference;
        MatchMethod method;
        bool saturated;
    };
    const Case cases[] = {
        {&saturated, MatchMethod::mean_deviation, true},
        {&saturated, MatchMethod::linear, true},
        {&gentle, MatchMethod::mean_deviation, false},
        {&gentle, MatchMethod::histogram, false},
    };
    for (const Case& c : cases) {
        const LabStats want = compute_lab_stats(rgb_to_lab(*c.reference));
        MatchParams clip = of_method(test::params("sRGB", 0.0, 0.0), c.method);
        // Copied from the clipping parameters, so the gamut handling is the one difference between
        // the two runs.
        MatchParams fit = clip;
        fit.gamut = GamutHandling::fit;
        const RgbImage clipped = process_multicore(*c.reference, target, clip, 4);
        const RgbImage fitted = process_multicore(*c.reference, target, fit, 4);
        const float d_clip = distance_to(clipped, want), d_fit = distance_to(fitted, want);
        // Equality is allowed because a gentle reference may clip little or nothing, which leaves
        // the fit nothing to gain.
        EXPECT_LE(d_fit, d_clip) << static_cast<int>(c.method);
        if (c.saturated) {
            // For a saturated reference the gain has to be real: a clipped distance of 8 requires
            // a fitted one below 6.
            EXPECT_LT(d_fit, 0.75f * d_clip) << static_cast<int>(c.method);
        }
        // The same for every worker count, and the preview of a target this small agrees.
        EXPECT_TRUE(process_multicore(*c.reference, target, fit, 1) == fitted);
        // The target's longer side is 420, so the preview works on the same pixels as the full
        // run.
        EXPECT_TRUE(quick_preview_process(*c.reference, target, fit, 900, 3) == fitted);
    }
}

}  // namespace
}  // namespace lumarix
