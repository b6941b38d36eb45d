/*
 * Finds a per-channel shift and scale that make a clipped match land nearer the statistics it had
 * before clipping. fit_gamut measures the unclipped transfer as the aim, then in each round
 * applies a trial correction, measures the clipped result and moves its goal by what was missed.
 * fit_gamut_of stores the best correction in the match, or leaves the match untouched when no
 * round beat plain clipping.
 */
#include "matching/internal/gamut_fit.hpp"

#include <algorithm>
#include <cmath>

#include "colour/lab_rows.hpp"
#include "matching/internal/whole_image_matcher.hpp"
#include "parallel/parallel_rows.hpp"

namespace lumarix {
namespace {

// The target's Lab after the transfer, before any clipping.
LabImage transferred(const LabImage& target, const PreparedMatch& match, int workers) {
    const int h = target.rows(), w = target.cols();
    cv::Mat planes[3] = {cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1), cv::Mat(h, w, CV_32FC1)};
    parallel_rows(h, workers, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* ch[3];
            for (int c = 0; c < 3; ++c) {
                ch[c] = planes[c].ptr<float>(y);
                // The transfer works in place on the three rows, so it gets copies and the target
                // stays intact for the later rounds.
                std::copy_n(target.row(c, y), w, ch[c]);
            }
            match.transfer(ch[0], ch[1], ch[2], w);
        }
    });
    return LabImage(std::move(planes[0]), std::move(planes[1]), std::move(planes[2]));
}

// The statistics of the result as clipped: through 8-bit RGB and back.
LabStats clipped_stats(const LabImage& target, const PreparedMatch& match, const StatsArea& area,
                       int workers) {
    const RgbImage rgb = match_lab_image(target, match, workers);
    return match_stats_of_rgb(rgb, match.profile, area, {}, workers).moments;
}

}  // namespace

void fit_gamut_of(PreparedMatch& match, const LabImage& target, const StatsArea& target_area,
                  int workers) {
    if (const auto correction = fit_gamut(match, target, target_area, workers)) {
        match.corrected = true;
        match.correction = *correction;
    }
}

// The worst single difference counts, not a sum: a mean off by 0.5 and a deviation off by 2 give
// 2. With no channel moved the distance is 0, which no round can beat.
float statistics_distance(const LabStats& got, const LabStats& aim, std::array<bool, 3> moved) {
    float worst = 0.0f;
    for (int c = 0; c < 3; ++c) {
        if (!moved[c]) continue;
        worst = std::max({worst, std::abs(got.mean[c] - aim.mean[c]),
                          std::abs(got.deviation[c] - aim.deviation[c])});
    }
    return worst;
}

std::optional<std::array<ChannelTransfer, 3>> fit_gamut(const PreparedMatch& match,
                                                        const LabImage& target,
                                                        const StatsArea& target_area, int workers) {
    // Only the transfer is fitted: grain and structure change the result on purpose.
    PreparedMatch plain = match;
    plain.grain = false;
    plain.structure = false;
    plain.corrected = false;
    const LabStats aim =
        match_stats_of_lab(transferred(target, plain, workers), target_area, {}, workers).moments;

    std::optional<std::array<ChannelTransfer, 3>> best;
    // The distance of clipping without a correction, which a round has to beat for `best` to be
    // filled.
    float best_distance =
        statistics_distance(clipped_stats(target, plain, target_area, workers), aim, plain.moved);
    LabStats goal = aim;  // what the corrected transfer aims at before clipping
    for (int round = 0; round < kGamutFitRounds; ++round) {
        PreparedMatch tried = plain;
        tried.corrected = true;
        for (int c = 0; c < 3; ++c) {
            // In the first round goal equals aim, so the ratio is 1 and the mean stays put. Later,
            // a goal of 12 against an aim of 10 gives 1.2.
            const float ratio = goal.deviation[c] / aim.deviation[c];
            tried.correction[c] = {aim.mean[c], ratio, goal.mean[c]};
        }
        const LabStats got = clipped_stats(target, tried, target_area, workers);
        const float distance = statistics_distance(got, aim, plain.moved);
        // A later round can land further off than an earlier one, so the nearest is kept, not the
        // last; a tie keeps the earlier.
        if (distance < best_distance) {
            best_distance = distance;
            best = tried.correction;
        }
        for (int c = 0; c < 3; ++c) {
            // Overshoots by the amount missed: if the aim is 50 and clipping gave 47, the goal
            // rises from 50 to 53.
            goal.mean[c] += aim.mean[c] - got.mean[c];
            // Deviations are corrected by a factor: aim 10 and result 8 turn a goal of 10 into
            // 12.5. A result that clipping left almost flat would make the factor explode, so the
            // goal then stays.
            if (got.deviation[c] > 1e-6f) goal.deviation[c] *= aim.deviation[c] / got.deviation[c];
        }
    }
    return best;
}

}  // namespace lumarix
