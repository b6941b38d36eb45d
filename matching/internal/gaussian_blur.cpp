/*
 * Blurs float planes with a symmetric Gaussian in two passes, along the rows and then down the
 * columns. Samples past an edge are supplied beforehand, as padding for a row or as repeated row
 * pointers for a column, so the summing loops need no edge tests. Small dispatchers pick the
 * widest form of those loops that the processor supports.
 */
#include "matching/internal/gaussian_blur.hpp"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "matching/internal/blur_kernels.hpp"

namespace lumarix {
namespace kernels {
namespace {

// Columns per pass: a chunk of every tap row stays in the first-level caches.
constexpr int kChunk = 512;

}  // namespace

// `p` holds n + 2r samples, and out[x] is centred on p[x + r]. Taps at equal distance share a
// weight and are added in pairs, outermost first. With r = 2 the sum is kw[2]·p[x+2], then
// kw[0]·(p[x] + p[x+4]), then kw[1]·(p[x+1] + p[x+3]). Float sums depend on order, so every form
// must keep this one. `out` must not overlap `p`.
void blur_padded_row_baseline(const float* p, int n, int r, const float* kw, float* out) {
    for (int x0 = 0; x0 < n; x0 += kChunk) {
        const int count = std::min(kChunk, n - x0);
        float* __restrict o = out + x0;
        const float* __restrict c = p + x0 + r;
        const float centre = kw[r];
        for (int x = 0; x < count; ++x) o[x] = centre * c[x];
        for (int i = 0; i < r; ++i) {
            const float wi = kw[i];
            const float* __restrict left = p + x0 + i;
            const float* __restrict right = p + x0 + 2 * r - i;
            for (int x = 0; x < count; ++x) o[x] = o[x] + wi * (left[x] + right[x]);
        }
    }
}

// `rows` holds count + 2r pointers, and output g reads rows[g] to rows[g + 2r]. With count = 4 and
// r = 2 that is 8 pointers, the last output using rows 3 to 7. All outputs of one column chunk are
// made before the next chunk, so neighbouring outputs reuse tap rows still in cache.
void blur_column_rows_baseline(const float* const* rows, int count, int w, int r, const float* kw,
                               float* const* out) {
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

}  // namespace kernels

GaussianKernel::GaussianKernel(const GaussianSpec& spec) : reach_(spec.reach()) {
    const cv::Mat k = cv::getGaussianKernel(spec.ksize, spec.sigma, CV_32F);
    // The weights are copied because `k` dies with the constructor. OpenCV returns them as one
    // continuous column, so ksize floats can be read from its first row.
    weights_.assign(k.ptr<float>(0), k.ptr<float>(0) + spec.ksize);
}

// Built on the first call and kept until the program ends; C++ makes this initialisation safe when
// several threads arrive together.
const GaussianKernel& GaussianKernel::coarse() {
    static const GaussianKernel k(kCoarseBlur);
    return k;
}

const GaussianKernel& GaussianKernel::fine() {
    static const GaussianKernel k(kFineBlur);
    return k;
}

int reflect_101(int i, int n) {
    // With one sample the loop below would swing between -1 and 1 for ever.
    if (n == 1) return 0;
    while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
    // Several reflections may be needed when the line is shorter than the reach: for n = 3, index
    // -5 goes to 5, then -1, then 1.
    return i;
}

int edge_index(int i, int n, EdgeMode edges) {
    if (edges == EdgeMode::mirrored) return reflect_101(i, n);
    // C++ remainders take the sign of the dividend, so negatives need n added: for n = 5, -1 gives
    // -1 and then 4, while 7 gives 2. n must not be zero.
    const int r = i % n;
    return r < 0 ? r + n : r;
}

// Fills only the columns outside [0, w); those inside the window must already be in `padded`, as
// they are the source. For x0 = 0, x1 = w = 100 and reach 2, padded[0] is column -2, and column
// 100 copies column 98, so padded[102] = padded[100]. A share far enough from both edges is left
// alone.
void mirror_row_ends(float* padded, int x0, int x1, int w, int reach) {
    const int first = x0 - reach;  // the column padded[0] holds
    for (int c = first; c < std::min(0, x1 + reach); ++c) {
        padded[c - first] = padded[reflect_101(c, w) - first];
    }
    for (int c = std::max(w, first); c < x1 + reach; ++c) {
        padded[c - first] = padded[reflect_101(c, w) - first];
    }
}

void blur_padded_row(const float* padded, int n, const GaussianKernel& k, float* out) {
#if LUMARIX_HAVE_AVX2_KERNELS
    // AVX-512 is tested first, because a processor that has it also has AVX2 and would otherwise
    // stop at the narrower form.
    if (avx512_kernels())
        return kernels::blur_padded_row_avx512(padded, n, k.reach(), k.weights(), out);
    if (avx2_kernels())
        return kernels::blur_padded_row_avx2(padded, n, k.reach(), k.weights(), out);
#endif
    kernels::blur_padded_row_baseline(padded, n, k.reach(), k.weights(), out);
}

void blur_row(const float* in, int w, const GaussianKernel& k, float* out, EdgeMode edges) {
    const int r = k.reach();
    std::vector<float> padded(static_cast<std::size_t>(w + 2 * r));
    std::copy(in, in + w, padded.begin() + r);
    if (edges == EdgeMode::mirrored) {
        mirror_row_ends(padded.data(), 0, w, w, r);
    } else {
        for (int j = 0; j < r; ++j) {
            // Wrapped ends come from the opposite side of the row: with w = 3 and reach 2, the
            // left padding is columns 1 and 2, the right one columns 0 and 1.
            padded[j] = in[edge_index(j - r, w, edges)];
            padded[w + r + j] = in[edge_index(w + j, w, edges)];
        }
    }
    blur_padded_row(padded.data(), w, k, out);
}

void blur_column_rows(const float* const* rows, int count, int w, const GaussianKernel& k,
                      float* const* out) {
#if LUMARIX_HAVE_AVX2_KERNELS
    if (avx512_kernels()) {
        return kernels::blur_column_rows_avx512(rows, count, w, k.reach(), k.weights(), out);
    }
    if (avx2_kernels()) {
        return kernels::blur_column_rows_avx2(rows, count, w, k.reach(), k.weights(), out);
    }
#endif
    kernels::blur_column_rows_baseline(rows, count, w, k.reach(), k.weights(), out);
}

cv::Mat gaussian_blur(const cv::Mat& src, const GaussianKernel& k, EdgeMode edges) {
    const int h = src.rows, w = src.cols, r = k.reach();
    cv::Mat across(h, w, CV_32FC1), out(h, w, CV_32FC1);
    // Every row is blurred across before any column sum, since a wrapped edge makes row 0 read the
    // last rows.
    for (int y = 0; y < h; ++y) blur_row(src.ptr<float>(y), w, k, across.ptr<float>(y), edges);
    std::vector<const float*> taps(static_cast<std::size_t>(2 * r + 1));
    for (int y = 0; y < h; ++y) {
        for (int i = 0; i <= 2 * r; ++i) {
            // Edge rows are handled by pointers alone, so a row may appear several times among the
            // taps and nothing is copied.
            taps[i] = across.ptr<float>(edge_index(y - r + i, h, edges));
        }
        float* o = out.ptr<float>(y);
        blur_column_rows(taps.data(), 1, w, k, &o);
    }
    return out;
}

}  // namespace lumarix
