#pragma once
// The forms of the inner loop of choose_png_filter (png_filters.hpp): one loop,
// built for the x86-64 baseline and for AVX2 where the build has it. Both give
// the same sums.

#include <array>
#include <cstddef>
#include <cstdint>

#include "colour/simd_clones.hpp"

namespace lumarix::kernels {

// Per filter type (None, Sub, Up, Average, Paeth), a sum of magnitudes.
using PngFilterSums = std::array<std::uint64_t, 5>;

// Adds the magnitudes of the five filters' bytes, each read as a signed byte, over bytes
// [begin, end) of a row to `sums`, for bytes past the first pixel (begin >= pixel_bytes). The
// range is at most 2^24 bytes, so that the sums fit in 32 bits on the way.
void add_png_filter_sums_baseline(const std::uint8_t* row, const std::uint8_t* prior,
                                  std::size_t pixel_bytes, std::size_t begin, std::size_t end,
                                  PngFilterSums& sums);

#if LUMARIX_HAVE_AVX2_KERNELS
void add_png_filter_sums_avx2(const std::uint8_t* row, const std::uint8_t* prior,
                              std::size_t pixel_bytes, std::size_t begin, std::size_t end,
                              PngFilterSums& sums);
#endif

}  // namespace lumarix::kernels
