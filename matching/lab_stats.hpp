#pragma once
// Per-channel mean and guarded deviation of a Lab image.
//
// Sums are taken row by row (each row's sum and its squared deviations about the
// row's own mean) and the rows are then combined in row order. Every way of
// producing the rows, whole image or fused strips on any number of threads,
// therefore gives the same bits.

#include <array>
#include <cstdint>
#include <span>
#include <stop_token>

#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

inline constexpr float kDeviationGuard = 1e-07f;

struct LabStats {
    std::array<float, 3> mean{};       // L, a, b
    std::array<float, 3> deviation{};  // population deviation plus kDeviationGuard
};

// Double-precision moments of one run of pixels (a row, or any part of one),
// per channel, with the number of pixels they count.
struct RowMoments {
    std::array<double, 3> sum{};
    std::array<double, 3> squared_deviation{};  // about the run's own mean
    std::int64_t count = 0;
};

RowMoments row_moments(const float* L, const float* a, const float* b, int n);
// row_moments of each of `rows` rows of n values, row r's channels at L[r], a[r] and b[r],
// into out[r]: the same bits, with several rows' sums added side by side.
void row_moments_of_rows(const float* const* L, const float* const* a, const float* const* b,
                         int rows, int n, RowMoments* out);
// `rows` in image order; they may count different numbers of pixels, and runs
// of none count for nothing. Throws std::invalid_argument when no pixel is counted.
LabStats combine_row_moments(std::span<const RowMoments> rows);

// Needs at least one pixel.
LabStats compute_lab_stats(const LabImage& lab);
// The stats of rgb_to_lab(rgb) without keeping the Lab image, on `workers` threads.
// Throws RunStopped once `stop` is requested.
LabStats compute_lab_stats_of_rgb(const RgbImage& rgb, Profile profile, int workers,
                                  const std::stop_token& stop = {});

}  // namespace lumarix
