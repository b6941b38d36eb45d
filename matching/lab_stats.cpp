/*
 * Reduces Lab pixels to a mean and a guarded deviation per channel in two stages. Each row first
 * becomes double-precision moments about its own mean, through whichever kernel the build and
 * processor offer; combine_row_moments then merges the rows in image order. The RGB path converts
 * and measures a row at a time on several threads, but files each result under its row number, so
 * the order in which threads finish does not reach the sums.
 */
#include "matching/lab_stats.hpp"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "colour/lab_rows.hpp"
#include "matching/internal/lab_stats_kernels.hpp"
#include "matching/run_stop.hpp"
#include "parallel/parallel_rows.hpp"

namespace lumarix {

namespace {

// Four interleaved partial sums, added in one fixed order at the end: the
// chains of dependent additions are four times shorter, the bits the same on
// every run.
double sum_of(const float* v, int n) {
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s[0] += static_cast<double>(v[i]);
        s[1] += static_cast<double>(v[i + 1]);
        s[2] += static_cast<double>(v[i + 2]);
        s[3] += static_cast<double>(v[i + 3]);
    }
    for (; i < n; ++i) s[0] += static_cast<double>(v[i]);
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// A second pass, since the mean must be known first; subtracting it before squaring avoids the
// cancellation of a sum of squares less a squared sum.
double squared_deviation_of(const float* v, int n, double mean) {
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const double d = static_cast<double>(v[i + k]) - mean;
            s[k] += d * d;
        }
    }
    for (; i < n; ++i) {
        const double d = static_cast<double>(v[i]) - mean;
        s[0] += d * d;
    }
    return (s[0] + s[1]) + (s[2] + s[3]);
}

}  // namespace

// Needs n above 0, as it divides by n; row_moments turns empty runs away first.
RowMoments kernels::row_moments_baseline(const float* L, const float* a, const float* b, int n) {
    RowMoments m;
    m.count = n;
    const float* ch[3] = {L, a, b};
    for (int c = 0; c < 3; ++c) {
        m.sum[c] = sum_of(ch[c], n);
        m.squared_deviation[c] = squared_deviation_of(ch[c], n, m.sum[c] / n);
    }
    return m;
}

RowMoments row_moments(const float* L, const float* a, const float* b, int n) {
    if (n <= 0) return {};
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx2_kernels()) return kernels::row_moments_avx2(L, a, b, n);
#endif
    return kernels::row_moments_baseline(L, a, b, n);
}

void row_moments_of_rows(const float* const* L, const float* const* a, const float* const* b,
                         int rows, int n, RowMoments* out) {
    if (n <= 0) {
        for (int r = 0; r < rows; ++r) out[r] = {};
        return;
    }
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx512_kernels()) return kernels::row_moments_of_rows_avx512(L, a, b, rows, n, out);
#endif
    for (int r = 0; r < rows; ++r) out[r] = row_moments(L[r], a[r], b[r], n);
}

LabStats combine_row_moments(std::span<const RowMoments> rows) {
    std::int64_t pixels = 0;
    for (const RowMoments& r : rows) pixels += r.count;
    if (pixels <= 0) throw std::invalid_argument("statistics of an empty image");
    const double n = static_cast<double>(pixels);
    LabStats s;
    for (int c = 0; c < 3; ++c) {
        double total = 0.0;
        for (const RowMoments& r : rows) total += r.sum[c];
        const double mean = total / n;
        double sq = 0.0;
        for (const RowMoments& r : rows) {
            // An empty run has no mean of its own: 0 / 0 would turn the whole channel into NaN.
            if (r.count == 0) continue;
            const double count = static_cast<double>(r.count);
            const double shift = r.sum[c] / count - mean;
            // Moves the run's deviations to the common mean. Rows {1, 3} and {5, 7} have 2 each
            // about their means 2 and 6; about the mean 4 they give (2 + 2 x 4) + (2 + 2 x 4) =
            // 20.
            sq += r.squared_deviation[c] + count * (shift * shift);
        }
        s.mean[c] = static_cast<float>(mean);
        // Added after the root, so a flat channel gets the guard itself, not 0.
        s.deviation[c] = static_cast<float>(std::sqrt(sq / n)) + kDeviationGuard;
    }
    return s;
}

LabStats compute_lab_stats(const LabImage& lab) {
    std::vector<RowMoments> rows(static_cast<std::size_t>(lab.rows()));
    for (int y = 0; y < lab.rows(); ++y) {
        rows[y] = row_moments(lab.row(0, y), lab.row(1, y), lab.row(2, y), lab.cols());
    }
    return combine_row_moments(rows);
}

LabStats compute_lab_stats_of_rgb(const RgbImage& rgb, Profile profile, int workers,
                                  const std::stop_token& stop) {
    const int w = rgb.cols();
    std::vector<RowMoments> rows(static_cast<std::size_t>(rgb.rows()));
    parallel_rows(rgb.rows(), workers, [&](int begin, int end) {
        // One planar buffer per range of rows, overwritten by each of them; only the moments
        // outlive a row.
        std::vector<float> lab(3 * static_cast<std::size_t>(w));
        float* L = lab.data();
        float* a = L + w;
        float* b = a + w;
        for (int y = begin; y < end; ++y) {
            if ((y - begin) % 8 == 0) throw_if_stopped(stop);
            rgb_row_to_lab(rgb.row(y), w, profile, L, a, b);
            rows[y] = row_moments(L, a, b, w);
        }
    });
    return combine_row_moments(rows);
}

}  // namespace lumarix
