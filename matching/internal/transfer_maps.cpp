#include "matching/internal/transfer_maps.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

// The smallest eigenvalue a covariance is taken to have, so that a target of
// one colour still has a finite map (its deviations are all 0 anyway).
constexpr double kLeastVariance = 1e-12;

// U^T diag(f(lambda)) U for the symmetric s = U^T diag(lambda) U.
cv::Mat spectral(const cv::Mat& s, double (*f)(double)) {
    cv::Mat values, vectors;
    cv::eigen(s, values, vectors);  // eigenvectors as rows
    cv::Mat d = cv::Mat::zeros(3, 3, CV_64F);
    for (int i = 0; i < 3; ++i) d.at<double>(i, i) = f(values.at<double>(i));
    return vectors.t() * d * vectors;
}

double root(double v) {
    return std::sqrt(std::max(v, 0.0));
}
double inverse_root(double v) {
    return 1.0 / std::sqrt(std::max(v, kLeastVariance));
}

cv::Mat covariance_of(const MatchStats& s) {
    if (!s.has_covariance) throw std::logic_error("the linear method needs covariances");
    cv::Mat m(3, 3, CV_64F);
    for (int i = 0; i < 9; ++i) m.at<double>(i / 3, i % 3) = s.covariance[i];
    return m;
}

// Where the values of bin j lie: their mean and deviation, and the half width
// of the even spread about the mean that has that deviation, kept inside the bin.
struct BinSpread {
    double mean = 0.0;
    double deviation = 0.0;
    double half_width = 0.0;
};

BinSpread spread_of(const ChannelHistogram& h, std::size_t j) {
    const double edge = h.bin_low(j);
    BinSpread s;
    if (!h.has_offsets()) {
        s.mean = edge + 0.5 * h.width;
        s.half_width = 0.5 * h.width;
        s.deviation = s.half_width / std::sqrt(3.0);
        return s;
    }
    const double n = static_cast<double>(h.counts[j]);
    const double step = std::ldexp(h.width, -h.offset_bits);
    const double mean_offset = static_cast<double>(h.offset_sums[j]) / n;
    const double variance =
        std::max(0.0, static_cast<double>(h.offset_squares[j]) / n - mean_offset * mean_offset);
    s.mean = std::clamp(edge + step * (mean_offset + 0.5), edge, edge + h.width);
    s.deviation = step * std::sqrt(variance);
    s.half_width = std::min({std::sqrt(3.0) * s.deviation, s.mean - edge, edge + h.width - s.mean});
    return s;
}

// The reference's values in order of their share of pixels: over the pixels
// [below, below + count) of a bin they rise evenly from least to most.
struct ReferencePiece {
    double below = 0.0;
    double count = 0.0;
    double least = 0.0;
    double most = 0.0;

    double at(double u) const { return least + (most - least) * ((u - below) / count); }
};

struct SpanMoments {
    double mean = 0.0;
    double deviation = 0.0;
    double least = 0.0;
    double most = 0.0;
};

// The reference's values over spans of its pixels, asked in increasing order.
class ReferenceQuantiles {
  public:
    explicit ReferenceQuantiles(const std::vector<ReferencePiece>& pieces) : pieces_(pieces) {}

    // The value at pixel share u (the piece that starts there, if one ends there).
    double at(double u) {
        seek(u);
        return pieces_[k_].at(
            std::clamp(u, pieces_[k_].below, pieces_[k_].below + pieces_[k_].count));
    }

    // The mean and deviation of the values over [from, to), and their ends.
    SpanMoments over(double from, double to) {
        seek(from);
        SpanMoments m;
        double sum = 0.0, squares = 0.0;
        m.least = at(from);
        for (std::size_t p = k_; p < pieces_.size() && pieces_[p].below < to; ++p) {
            const ReferencePiece& piece = pieces_[p];
            const double u0 = std::max(from, piece.below);
            const double u1 = std::min(to, piece.below + piece.count);
            if (!(u1 > u0)) continue;
            const double q0 = piece.at(u0), q1 = piece.at(u1);
            sum += (u1 - u0) * 0.5 * (q0 + q1);
            squares += (u1 - u0) * (q0 * q0 + q0 * q1 + q1 * q1) / 3.0;
            m.most = q1;
        }
        const double span = to - from;
        if (!(span > 0.0)) {
            m.mean = m.most = m.least;
            return m;
        }
        m.mean = sum / span;
        m.deviation = std::sqrt(std::max(0.0, squares / span - m.mean * m.mean));
        m.mean = std::clamp(m.mean, m.least, m.most);
        return m;
    }

  private:
    void seek(double u) {
        while (k_ > 0 && pieces_[k_].below > u) --k_;
        while (k_ + 1 < pieces_.size() && pieces_[k_].below + pieces_[k_].count <= u) ++k_;
    }
    const std::vector<ReferencePiece>& pieces_;
    std::size_t k_ = 0;
};

}  // namespace

LinearMap linear_map(const MatchStats& reference, const MatchStats& target) {
    const cv::Mat st = covariance_of(target), sr = covariance_of(reference);
    const cv::Mat st_half = spectral(st, root);
    const cv::Mat st_inverse_half = spectral(st, inverse_root);
    const cv::Mat c = st_half * sr * st_half;
    const cv::Mat t = st_inverse_half * spectral((c + c.t()) * 0.5, root) * st_inverse_half;
    LinearMap map;
    for (int i = 0; i < 9; ++i) map.m[i] = static_cast<float>(t.at<double>(i / 3, i % 3));
    map.target_mean = target.moments.mean;
    map.reference_mean = reference.moments.mean;
    return map;
}

namespace {

// The reference's values in order of their share of pixels. As a staircase, a
// bin of one value holds it over its whole share; on the straight line, a bin
// of one value is reached at the top of its share, rising in a straight line
// from the value before. A bin of several values rises evenly over its share
// from its least to its most either way.
std::vector<ReferencePiece> reference_pieces(const ChannelHistogram& reference, bool line,
                                             double& total) {
    std::vector<ReferencePiece> pieces;
    total = 0.0;
    for (std::size_t j = 0; j < reference.counts.size(); ++j) {
        if (reference.counts[j] == 0) continue;
        const BinSpread spread = spread_of(reference, j);
        const double n = static_cast<double>(reference.counts[j]);
        double least = spread.mean - spread.half_width;
        const double most = spread.mean + spread.half_width;
        if (line && !(spread.half_width > 0.0) && !pieces.empty()) least = pieces.back().most;
        pieces.push_back({total, n, least, most});
        total += n;
    }
    return pieces;
}

// The channel's distinct values as the bins know them: one in a bin of one
// value, at least two in a bin of several.
double distinct_values(const ChannelHistogram& h) {
    double n = 0.0;
    for (std::size_t j = 0; j < h.counts.size(); ++j) {
        if (h.counts[j] != 0) n += spread_of(h, j).deviation > 0.0 ? 2.0 : 1.0;
    }
    return n;
}

// A target channel of no more distinct values than this is a palette (every
// channel of an image of 256 colours, with room), matched value onto value.
constexpr double kPaletteValues = 512.0;

// What the 8-bit way back, which truncates, takes off a lightness, given back
// beforehand: half a code value of the grey of that lightness under the
// profile, so that the truncation lands as a rounding would. Tabulated every
// 1/16 of a unit over [0, 100] and read in a straight line between.
class LightnessLift {
  public:
    explicit LightnessLift(Profile profile) : lift_(kSteps + 1) {
        for (int i = 0; i <= kSteps; ++i) {
            const double L = 100.0 * i / kSteps;
            const double fy = (L + 16.0) / 116.0;
            const double Y =
                fy * fy * fy > kLabEpsilon ? fy * fy * fy : (116.0 * fy - 16.0) / kLabKappa;
            const double code = std::min(255.0, static_cast<double>(encode(profile, Y)) + 0.5);
            const double up = decode(profile, code / 255.0);
            const double f = up > kLabEpsilon ? std::cbrt(up) : (kLabKappa * up + 16.0) / 116.0;
            lift_[static_cast<std::size_t>(i)] = std::max(0.0, 116.0 * f - 16.0 - L);
        }
    }
    double operator()(double L) const {
        const double t = std::clamp(L, 0.0, 100.0) * (kSteps / 100.0);
        const auto i = std::min(static_cast<int>(t), kSteps - 1);
        const double w = t - i;
        const auto k = static_cast<std::size_t>(i);
        return lift_[k] + (lift_[k + 1] - lift_[k]) * w;
    }

  private:
    static constexpr int kSteps = 1600;
    std::vector<double> lift_;
};

ChannelMap channel_map(const ChannelHistogram& reference, const ChannelHistogram& target,
                       const LightnessLift* lift, bool value_onto_value) {
    if (reference.counts.empty() || target.counts.empty()) {
        throw std::logic_error("histograms without bins");
    }
    const bool palette = value_onto_value || distinct_values(target) <= kPaletteValues;
    double r_total = 0.0;
    const std::vector<ReferencePiece> pieces = reference_pieces(reference, !palette, r_total);
    double t_total = 0.0;
    std::size_t first = target.counts.size(), last = 0;
    for (std::size_t i = 0; i < target.counts.size(); ++i) {
        if (target.counts[i] == 0) continue;
        t_total += static_cast<double>(target.counts[i]);
        first = std::min(first, i);
        last = i;
    }
    if (!(t_total > 0.0) || !(r_total > 0.0)) throw std::logic_error("empty histograms");

    ChannelMap map;
    map.low = target.low;
    map.bins_per_unit = 1.0 / target.width;
    map.first = static_cast<std::int64_t>(target.first + first);
    map.bins.resize(last - first + 1);
    ReferenceQuantiles quantiles(pieces);
    const auto raised = [&](double v) {
        return static_cast<float>(palette || !lift ? v : v + (*lift)(v));
    };
    double t_below = 0.0;
    for (std::size_t i = first; i <= last; ++i) {
        const double count = static_cast<double>(target.counts[i]);
        // The reference's pixels at the same shares as the target's in bin i.
        const double from = t_below / t_total * r_total;
        t_below += count;
        const double to = i == last ? r_total : t_below / t_total * r_total;
        ChannelMap::Bin& bin = map.bins[i - first];
        if (count == 0.0) {
            const float v = raised(quantiles.at(from));
            bin = {static_cast<float>(target.bin_low(i) + 0.5 * target.width), v, 0.0f, v, v};
            continue;
        }
        const BinSpread own = spread_of(target, i);
        bin.centre = static_cast<float>(own.mean);
        if (palette) {
            // One value: the reference's at the middle of its share, one of the
            // reference's values. Several: about their mean, as widely spread.
            const SpanMoments out = quantiles.over(from, to);
            bin.value = static_cast<float>(own.deviation > 0.0 ? out.mean
                                                               : quantiles.at(0.5 * (from + to)));
            bin.slope =
                own.deviation > 0.0 ? static_cast<float>(out.deviation / own.deviation) : 0.0f;
            bin.least = static_cast<float>(out.least);
            bin.most = static_cast<float>(out.most);
        } else if (!(own.half_width > 0.0)) {
            // One value: on the straight line half its share above the top of
            // its share, which the truncating way back brings down.
            const float v = raised(quantiles.at(std::min(r_total, to + 0.5 * (to - from))));
            bin = {bin.centre, v, 0.0f, v, v};
        } else {
            // Several, spread evenly over the bin's part: from the line's value
            // at the share's start to its value at the share's top.
            const float least = raised(quantiles.at(from));
            const float most = raised(quantiles.at(to));
            bin.value = 0.5f * (least + most);
            bin.slope = static_cast<float>(
                (static_cast<double>(most) - static_cast<double>(least)) / (2.0 * own.half_width));
            bin.least = least;
            bin.most = most;
        }
    }
    return map;
}

}  // namespace

ChannelMap histogram_map(const ChannelHistogram& reference, const ChannelHistogram& target,
                         Profile profile, int channel, HistogramAim aim) {
    if (aim == HistogramAim::moments) return channel_map(reference, target, nullptr, true);
    if (channel != 0 || aim == HistogramAim::rounded) {
        return channel_map(reference, target, nullptr, false);
    }
    const LightnessLift lift(profile);
    return channel_map(reference, target, &lift, false);
}

const ChannelMap& HistogramMaps::of(HistogramAim aim, int c) const {
    const auto k = static_cast<std::size_t>(c);
    if (aim == HistogramAim::moments) return moments[k];
    return c == 0 && aim == HistogramAim::rounded ? rounded_lightness : truncated[k];
}

std::shared_ptr<const HistogramMaps> histogram_maps(const MatchStats& reference,
                                                    const MatchStats& target, Profile profile,
                                                    std::optional<HistogramAim> only) {
    if (!reference.has_histograms || !target.has_histograms) {
        throw std::logic_error("the histogram method needs both images' histograms");
    }
    auto maps = std::make_shared<HistogramMaps>();
    const auto wanted = [&](HistogramAim aim) { return !only || *only == aim; };
    for (int c = 0; c < 3; ++c) {
        const auto k = static_cast<std::size_t>(c);
        const ChannelHistogram &r = reference.histograms[k], &t = target.histograms[k];
        if (wanted(HistogramAim::delivered_8bit) || (c > 0 && wanted(HistogramAim::rounded))) {
            maps->truncated[k] = histogram_map(r, t, profile, c, HistogramAim::delivered_8bit);
        }
        if (wanted(HistogramAim::moments)) {
            maps->moments[k] = histogram_map(r, t, profile, c, HistogramAim::moments);
        }
    }
    if (wanted(HistogramAim::rounded)) {
        maps->rounded_lightness = histogram_map(reference.histograms[0], target.histograms[0],
                                                profile, 0, HistogramAim::rounded);
    }
    return maps;
}

}  // namespace lumarix
