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
    const std::vector<std::uint64_t>& r = reference.counts;
    const std::vector<std::uint64_t>& t = target.counts;
    if (r.empty() || t.empty()) throw std::logic_error("histograms without bins");
    std::vector<double> r_below(r.size() + 1, 0.0);  // reference pixels below each bin
    for (std::size_t j = 0; j < r.size(); ++j)
        r_below[j + 1] = r_below[j] + static_cast<double>(r[j]);
    double t_total = 0.0;
    for (std::uint64_t n : t) t_total += static_cast<double>(n);
    const double r_total = r_below.back();
    if (!(t_total > 0.0) || !(r_total > 0.0)) throw std::logic_error("empty histograms");

    ChannelMap map;
    map.low = static_cast<float>(target.low);
    map.bins_per_unit = static_cast<float>(1.0 / target.width);
    map.at_edges.resize(t.size() + 1);
    double t_below = 0.0;
    std::size_t j = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        // The same share of the reference's pixels as of the target's below edge i.
        const double q = t_below / t_total * r_total;
        while (j + 1 < r.size() && (r[j] == 0 || r_below[j + 1] < q)) ++j;
        const double within =
            r[j] == 0 ? 0.0 : std::clamp((q - r_below[j]) / static_cast<double>(r[j]), 0.0, 1.0);
        map.at_edges[i] =
            static_cast<float>(reference.low + reference.width * (static_cast<double>(j) + within));
        if (i < t.size()) t_below += static_cast<double>(t[i]);
    }
    return map;
}

}  // namespace lumarix
