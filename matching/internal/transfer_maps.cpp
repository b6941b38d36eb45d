#include "matching/internal/transfer_maps.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/core.hpp>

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
    const double edge = h.low + h.width * static_cast<double>(j);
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

ChannelMap histogram_map(const ChannelHistogram& reference, const ChannelHistogram& target) {
    if (reference.counts.empty() || target.counts.empty()) {
        throw std::logic_error("histograms without bins");
    }
    std::vector<ReferencePiece> pieces;
    double r_total = 0.0;
    for (std::size_t j = 0; j < reference.counts.size(); ++j) {
        if (reference.counts[j] == 0) continue;
        const BinSpread spread = spread_of(reference, j);
        const double n = static_cast<double>(reference.counts[j]);
        pieces.push_back(
            {r_total, n, spread.mean - spread.half_width, spread.mean + spread.half_width});
        r_total += n;
    }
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
    map.first = static_cast<std::int64_t>(first);
    map.bins.resize(last - first + 1);
    ReferenceQuantiles quantiles(pieces);
    double t_below = 0.0;
    for (std::size_t i = first; i <= last; ++i) {
        const double count = static_cast<double>(target.counts[i]);
        // The reference's pixels at the same shares as the target's in bin i.
        const double from = t_below / t_total * r_total;
        t_below += count;
        const double to = i == last ? r_total : t_below / t_total * r_total;
        ChannelMap::Bin& bin = map.bins[i - first];
        if (count == 0.0) {
            const float v = static_cast<float>(quantiles.at(from));
            bin = {static_cast<float>(target.low + target.width * (static_cast<double>(i) + 0.5)),
                   v, 0.0f, v, v};
            continue;
        }
        const SpanMoments out = quantiles.over(from, to);
        const BinSpread own = spread_of(target, i);
        bin.centre = static_cast<float>(own.mean);
        // One value: the reference's at the middle of its share, which on a
        // reference of few values is one of them. Several: about their mean.
        bin.value =
            static_cast<float>(own.deviation > 0.0 ? out.mean : quantiles.at(0.5 * (from + to)));
        bin.slope = own.deviation > 0.0 ? static_cast<float>(out.deviation / own.deviation) : 0.0f;
        bin.least = static_cast<float>(out.least);
        bin.most = static_cast<float>(out.most);
    }
    return map;
}

std::shared_ptr<const HistogramMaps> histogram_maps(const MatchStats& reference,
                                                    const MatchStats& target) {
    if (!reference.has_histograms || !target.has_histograms) {
        throw std::logic_error("the histogram method needs both images' histograms");
    }
    auto maps = std::make_shared<HistogramMaps>();
    for (int c = 0; c < 3; ++c) {
        maps->channel[c] = histogram_map(reference.histograms[c], target.histograms[c]);
    }
    return maps;
}

}  // namespace lumarix
