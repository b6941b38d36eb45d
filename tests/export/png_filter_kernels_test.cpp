// The two forms of the PNG filter sums (export/png_filter_kernels.hpp), the
// baseline and AVX2, run side by side in this binary and compared: every
// pixel size of the encoder, runs of every length the vector loop treats
// apart, unaligned rows, rows that start past the first pixel, and bytes that
// give the largest magnitudes, up to a whole block of 2^24 bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/png_filter_kernels.hpp"
#include "support/digest.hpp"
#include "support/kernel_forms.hpp"

namespace lumarix {
namespace {

using kernels::PngFilterSums;
using Sums = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t,
                      std::size_t, PngFilterSums&);

#if LUMARIX_HAVE_AVX2_KERNELS
constexpr Sums kAvx2 = kernels::add_png_filter_sums_avx2;
#else
constexpr Sums kAvx2 = nullptr;
#endif

// Sums carried in from earlier blocks, past 32 bits.
constexpr PngFilterSums kCarried = {1ull << 40, 3ull << 33, 5, 0, 7ull << 36};

enum class Bytes { random, smooth, extremes };
constexpr Bytes kBytes[] = {Bytes::random, Bytes::smooth, Bytes::extremes};
const char* name_of(Bytes b) {
    return b == Bytes::random ? "random" : b == Bytes::smooth ? "smooth" : "extreme";
}

std::uint8_t byte_at(Bytes kind, std::uint32_t seed, std::size_t i) {
    const std::uint32_t h = test::mix(seed * 0x9E3779B9u + static_cast<std::uint32_t>(i));
    switch (kind) {
        case Bytes::random:
            return static_cast<std::uint8_t>(h);
        case Bytes::smooth:  // small differences of either sign between neighbours
            return static_cast<std::uint8_t>(i / 7 + seed * 31 + h % 5);
        case Bytes::extremes:  // differences of 127, 128, 255 read as signed bytes
            return static_cast<std::uint8_t>(h % 4u == 0   ? 0
                                             : h % 4u == 1 ? 127
                                             : h % 4u == 2 ? 128
                                                           : 255);
    }
    return 0;
}

// A row (or the row above) of `end` bytes, `offset` bytes into a buffer that ends with it.
std::vector<std::uint8_t> row_of(Bytes kind, std::uint32_t seed, std::size_t offset,
                                 std::size_t end) {
    std::vector<std::uint8_t> row(offset + end);
    for (std::size_t i = 0; i < end; ++i) row[offset + i] = byte_at(kind, seed, i);
    return row;
}

constexpr std::size_t kPixelBytes[] = {1, 2, 3, 4, 6, 8};
// Bytes summed: none, one, odd; both sides of 16, 32 and 64 bytes; long runs.
constexpr std::size_t kLengths[] = {0,   1,   2,   3,   5,    7,    15,   16,   17,
                                    31,  32,  33,  47,  63,   64,   65,   127,  128,
                                    129, 255, 256, 257, 1000, 4099, 9001, 65537};

struct Placement {
    std::size_t row, prior;  // bytes past a 32-byte boundary
    std::size_t skip;        // where the sums start past the first pixel
};
constexpr Placement kPlacements[] = {{0, 0, 0}, {1, 3, 0}, {5, 2, 7}, {31, 17, 1}};

TEST(PngFilterKernels, FormsAgreeAtEveryPixelSizeLengthAndPlacement) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    for (const Bytes kind : kBytes) {
        for (const std::size_t pixel : kPixelBytes) {
            for (const std::size_t length : kLengths) {
                for (const Placement at : kPlacements) {
                    const std::size_t begin = pixel + at.skip, end = begin + length;
                    const auto seed = static_cast<std::uint32_t>(length + pixel);
                    const std::vector<std::uint8_t> row = row_of(kind, seed, at.row, end);
                    const std::vector<std::uint8_t> prior = row_of(kind, seed + 1, at.prior, end);
                    PngFilterSums base = kCarried, avx2 = kCarried;
                    kernels::add_png_filter_sums_baseline(
                        row.data() + at.row, prior.data() + at.prior, pixel, begin, end, base);
                    kAvx2(row.data() + at.row, prior.data() + at.prior, pixel, begin, end, avx2);
                    ASSERT_TRUE(test::same_bits(base.data(), avx2.data(), base.size()))
                        << "sums of None, Sub, Up, Average, Paeth; " << name_of(kind) << " bytes, "
                        << pixel << "-byte pixels, bytes " << begin << " to " << end << ", row at +"
                        << at.row << ", row above at +" << at.prior;
                }
            }
        }
    }
}

// A whole block of the largest magnitudes: every byte 128 over a row above of
// zeros, so None and Up add 128 per byte, Average 64, and Sub and Paeth
// nothing; 2^24 bytes take None's and Up's sums to 2^31, where a sum held in
// fewer than 32 bits, or signed, would wrap.
TEST(PngFilterKernels, FormsAgreeOverAWholeBlockOfTheLargestMagnitudes) {
    LUMARIX_SKIP_WITHOUT_AVX2_KERNELS();
    constexpr std::size_t kBlock = std::size_t{1} << 24;
    for (const std::size_t pixel : {std::size_t{3}, std::size_t{8}}) {
        const std::vector<std::uint8_t> row(pixel + kBlock, 128), prior(pixel + kBlock, 0);
        PngFilterSums base{}, avx2{};
        kernels::add_png_filter_sums_baseline(row.data(), prior.data(), pixel, pixel,
                                              pixel + kBlock, base);
        kAvx2(row.data(), prior.data(), pixel, pixel, pixel + kBlock, avx2);
        ASSERT_TRUE(test::same_bits(base.data(), avx2.data(), base.size()))
            << pixel << "-byte pixels";
        const PngFilterSums expected = {128 * kBlock, 0, 128 * kBlock, 64 * kBlock, 0};
        EXPECT_EQ(base, expected) << pixel << "-byte pixels";
    }
}

}  // namespace
}  // namespace lumarix
