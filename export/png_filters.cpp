/*
 * Scores the five PNG filters on a row and applies the chosen one. choose_png_filter sums the
 * first pixel in its own loop, passes the rest in blocks to one of two equivalent kernels, and
 * picks the lowest total. filter_png_row splits the row at the same place, because looking back
 * pixel_bytes from the first pixel would leave the row. Predictions come from unfiltered bytes and
 * differences wrap modulo 256, so a decoder can restore a row by adding the prediction back.
 */
#include "export/png_filters.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "export/png_filter_kernels.hpp"

namespace lumarix {

namespace {

// Picks the neighbour closest to a + b - c; the three distances are that formula simplified. For a
// = 10, b = 20, c = 12 the estimate is 18 and the distances are 8, 2 and 6, so b wins. Ties must
// go to a, then b, then c, as decoders repeat the same choice.
inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

inline std::uint8_t predict(PngFilter type, std::uint8_t left, std::uint8_t up,
                            std::uint8_t up_left) {
    switch (type) {
        case PngFilter::None:
            return 0;
        case PngFilter::Sub:
            return left;
        case PngFilter::Up:
            return up;
        case PngFilter::Average:
            // The sum is made in int, so 255 + 255 = 510 halves to 255 instead of wrapping first.
            return static_cast<std::uint8_t>((left + up) >> 1);
        case PngFilter::Paeth:
            return paeth(left, up, up_left);
    }
    return 0;
}

// |v| for the low byte of v read as a signed byte.
inline std::uint32_t magnitude(int v) {
    // 255 reads as -1 and counts 1, while 128 reads as -128 and counts 128. The value goes back to
    // int before abs, since +128 does not fit a signed byte.
    return static_cast<std::uint32_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(v))));
}

// The difference wraps: 3 - 5 is stored as 254, and adding 5 modulo 256 gives 3 again.
inline std::uint8_t minus(std::uint8_t x, std::uint8_t p) {
    return static_cast<std::uint8_t>(x - p);
}

using kernels::PngFilterSums;

// The loop of both forms of add_png_filter_sums, inlined into each so that each is compiled for
// its own instructions.
[[gnu::always_inline]] inline void add_sums_loop(const std::uint8_t* row, const std::uint8_t* prior,
                                                 std::size_t pixel_bytes, std::size_t begin,
                                                 std::size_t end, PngFilterSums& sums) {
    // 32-bit totals allow more lanes in a vector register than 64-bit ones, but they hold only
    // while the caller keeps to the block limit.
    std::uint32_t none = 0, sub = 0, up = 0, average = 0, paeth_sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const int x = row[i], b = prior[i];
        const int a = row[i - pixel_bytes], c = prior[i - pixel_bytes];
        // The same choice as paeth(), written out on ints. The two must stay in step, or the
        // filter would be scored by bytes other than those filter_png_row writes.
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        none += magnitude(x);
        sub += magnitude(x - a);
        up += magnitude(x - b);
        average += magnitude(x - ((a + b) >> 1));
        paeth_sum += magnitude(x - predicted);
    }
    // The indices are the values of PngFilter, and choose_png_filter casts the winning index
    // straight to that type.
    sums[0] += none;
    sums[1] += sub;
    sums[2] += up;
    sums[3] += average;
    sums[4] += paeth_sum;
}

void add_sums(const std::uint8_t* row, const std::uint8_t* prior, std::size_t pixel_bytes,
              std::size_t begin, std::size_t end, PngFilterSums& sums) {
#if LUMARIX_HAVE_AVX2_KERNELS
    // Decided at run time. As both kernels give the same sums, the choice affects speed but not
    // the bytes of the file.
    if (avx2_kernels())
        return kernels::add_png_filter_sums_avx2(row, prior, pixel_bytes, begin, end, sums);
#endif
    kernels::add_png_filter_sums_baseline(row, prior, pixel_bytes, begin, end, sums);
}

// The same for the first pixel's bytes, whose left neighbours are zero.
void add_first_pixel_sums(const std::uint8_t* row, const std::uint8_t* prior, std::size_t end,
                          PngFilterSums& sums) {
    // With nothing to the left, Sub equals None and Average halves the byte above. For x = 10 and
    // b = 6 the sums grow by 10, 10, 4, 7 and 4.
    for (std::size_t i = 0; i < end; ++i) {
        const int x = row[i], b = prior[i];
        sums[0] += magnitude(x);
        sums[1] += magnitude(x);
        sums[2] += magnitude(x - b);
        sums[3] += magnitude(x - (b >> 1));
        sums[4] += magnitude(x - b);  // Paeth of (0, b, 0) is b
    }
}

}  // namespace

void kernels::add_png_filter_sums_baseline(const std::uint8_t* row, const std::uint8_t* prior,
                                           std::size_t pixel_bytes, std::size_t begin,
                                           std::size_t end, PngFilterSums& sums) {
    add_sums_loop(row, prior, pixel_bytes, begin, end, sums);
}

#if LUMARIX_HAVE_AVX2_KERNELS
LUMARIX_AVX2
void kernels::add_png_filter_sums_avx2(const std::uint8_t* row, const std::uint8_t* prior,
                                       std::size_t pixel_bytes, std::size_t begin, std::size_t end,
                                       PngFilterSums& sums) {
    add_sums_loop(row, prior, pixel_bytes, begin, end, sums);
}
#endif

PngFilter choose_png_filter(const std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                            std::size_t pixel_bytes) {
    constexpr std::size_t kBlock = std::size_t{1} << 24;  // 2^24 * 128 < 2^32
    PngFilterSums sums{};
    const std::size_t first = std::min(bytes, pixel_bytes);
    add_first_pixel_sums(row, prior, first, sums);
    // Starting at `first` keeps the look back of pixel_bytes inside the row. Later blocks look
    // back across the block border, which is fine because they share the same row pointers.
    for (std::size_t at = first; at < bytes; at += kBlock) {
        add_sums(row, prior, pixel_bytes, at, std::min(bytes, at + kBlock), sums);
    }
    std::size_t best = 0;
    for (std::size_t t = 1; t < sums.size(); ++t) {
        // The strict comparison keeps the earlier type on a tie, so a row of zeros under a row of
        // zeros takes None.
        if (sums[t] < sums[best]) best = t;
    }
    return static_cast<PngFilter>(best);
}

void filter_png_row(PngFilter type, const std::uint8_t* row, const std::uint8_t* prior,
                    std::size_t pixel_bytes, std::size_t begin, std::size_t end,
                    std::uint8_t* out) {
    if (type == PngFilter::None) {
        std::copy(row + begin, row + end, out);
        return;
    }
    // `i` is an offset into the whole row while `out` starts at the range's first byte. A range
    // that begins past the first pixel skips the next loop.
    std::size_t i = begin;
    // The first pixel has no left neighbour.
    for (; i < end && i < pixel_bytes; ++i) *out++ = minus(row[i], predict(type, 0, prior[i], 0));
    switch (type) {
        case PngFilter::Sub:
            // The left neighbour is read from `row`, not from the output just written, because the
            // prediction needs the unfiltered value.
            for (; i < end; ++i) *out++ = minus(row[i], row[i - pixel_bytes]);
            break;
        case PngFilter::Up:
            for (; i < end; ++i) *out++ = minus(row[i], prior[i]);
            break;
        case PngFilter::Average:
            for (; i < end; ++i) {
                *out++ = minus(row[i],
                               static_cast<std::uint8_t>((row[i - pixel_bytes] + prior[i]) >> 1));
            }
            break;
        // Only Paeth gets here, since None has already returned.
        default:
            for (; i < end; ++i) {
                *out++ =
                    minus(row[i], paeth(row[i - pixel_bytes], prior[i], prior[i - pixel_bytes]));
            }
            break;
    }
}

}  // namespace lumarix
