/*
 * Blurs a float plane with a Gaussian in two passes, along the rows and then along the columns.
 * gaussian_blur drives both: blur_row extends a row past its ends and sums its taps, and
 * blur_column_rows sums whole rows picked through pointers. edge_index decides for both passes
 * which real sample stands in for one outside the plane.
 */
#include "matching/gaussian_blur.hpp"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "colour/simd_clones.hpp"

namespace lumarix {
namespace {

// Columns per pass: a chunk of every tap row stays in the first-level caches.
constexpr int kChunk = 512;

}  // namespace

// OpenCV returns the kernel as one contiguous column, so its ksize values can be copied in one go.
// ksize must be odd for the weights to number 2 x reach + 1: 81 gives a reach of 40.
GaussianKernel::GaussianKernel(const GaussianSpec& spec) : reach_(spec.reach()) {
    const cv::Mat k = cv::getGaussianKernel(spec.ksize, spec.sigma, CV_32F);
    weights_.assign(k.ptr<float>(0), k.ptr<float>(0) + spec.ksize);
}

const GaussianKernel& GaussianKernel::coarse() {
    static const GaussianKernel k(kCoarseBlur);
    return k;
}

const GaussianKernel& GaussianKernel::fine() {
    static const GaussianKernel k(kFineBlur);
    return k;
}

// With n = 5, index -2 becomes 2 and index 6 becomes 8 - 6 = 2. The loop repeats for short rows:
// with n = 3, -5 goes to 5, then -1, then 1. A single sample needs its own case, as 1 and -1 would
// swap for ever.
int reflect_101(int i, int n) {
    if (n == 1) return 0;
    while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
    return i;
}

int edge_index(int i, int n, EdgeMode edges) {
    if (edges == EdgeMode::mirrored) return reflect_101(i, n);
    // C++ keeps the sign of the dividend, so -1 % 5 is -1 and needs n added to become 4.
    const int r = i % n;
    return r < 0 ? r + n : r;
}

LUMARIX_SIMD_CLONES
void blur_row(const float* in, int w, const GaussianKernel& k, float* out, EdgeMode edges) {
    const int r = k.reach();
    const float* kw = k.weights();
    // One buffer per thread, kept between calls: rows blurred in parallel do not share it, and it
    // need not be allocated for every row.
    thread_local std::vector<float> padded;
    padded.resize(static_cast<std::size_t>(w + 2 * r));
    float* p = padded.data();
    for (int j = 0; j < r; ++j) {
        p[j] = in[edge_index(j - r, w, edges)];
        p[w + r + j] = in[edge_index(w + j, w, edges)];
    }
    std::copy(in, in + w, p + r);
    for (int x0 = 0; x0 < w; x0 += kChunk) {
        const int n = std::min(kChunk, w - x0);
        float* __restrict o = out + x0;
        const float* __restrict c = p + x0 + r;
        const float centre = kw[r];
        for (int x = 0; x < n; ++x) o[x] = centre * c[x];
        // The kernel is symmetric, so two taps share one weight. With r = 2, i = 0 pairs offsets 0
        // and 4 around the centre at 2.
        for (int i = 0; i < r; ++i) {
            const float wi = kw[i];
            const float* __restrict left = p + x0 + i;
            const float* __restrict right = p + x0 + 2 * r - i;
            for (int x = 0; x < n; ++x) o[x] = o[x] + wi * (left[x] + right[x]);
        }
    }
}

LUMARIX_SIMD_CLONES
void blur_column_rows(const float* const* rows, int count, int w, const GaussianKernel& k,
                      float* const* out) {
    const int r = k.reach();
    const float* kw = k.weights();
    for (int x0 = 0; x0 < w; x0 += kChunk) {
        const int n = std::min(kChunk, w - x0);
        for (int g = 0; g < count; ++g) {
            const float* const* taps = rows + g;
            float* __restrict o = out[g] + x0;
            const float* __restrict c = taps[r] + x0;
            const float centre = kw[r];
            for (int x = 0; x < n; ++x) o[x] = centre * c[x];
            for (int i = 0; i < r; ++i) {
                const float wi = kw[i];
                const float* __restrict top = taps[i] + x0;
                const float* __restrict bottom = taps[2 * r - i] + x0;
                for (int x = 0; x < n; ++x) o[x] = o[x] + wi * (top[x] + bottom[x]);
            }
        }
    }
}

cv::Mat gaussian_blur(const cv::Mat& src, const GaussianKernel& k, EdgeMode edges) {
    const int h = src.rows, w = src.cols, r = k.reach();
    cv::Mat across(h, w, CV_32FC1), out(h, w, CV_32FC1);
    // The row pass must finish for the whole plane first, because the column pass reads rows below
    // the current one.
    for (int y = 0; y < h; ++y) blur_row(src.ptr<float>(y), w, k, across.ptr<float>(y), edges);
    std::vector<const float*> taps(static_cast<std::size_t>(2 * r + 1));
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i <= 2 * r; ++i) {
            taps[i] = across.ptr<float>(edge_index(y - r + i, h, edges));
        }
        float* o = out.ptr<float>(y);
        blur_column_rows(taps.data(), 1, w, k, &o);
    }
    return out;
}

}  // namespace lumarix
