/*
 * Finishes a group of rows by blurring the columns for the whole group, then combining and
 * converting row by row. The scratch rows belong to the object and are overwritten by each call,
 * so a finisher serves one thread at a time.
 */
#include "matching/internal/structure_rows.hpp"

#include <stdexcept>

#include "matching/internal/gaussian_blur.hpp"
#include "matching/internal/row_transfer.hpp"

namespace lumarix {

StructureRowFinisher::StructureRowFinisher(int max_width, const PreparedMatch& match)
    : max_width_(max_width),
      match_(match),
      buffer_(static_cast<std::size_t>(2 * kGroupRows + 1) * max_width) {
    // The buffer holds 8 coarse rows, 8 fine rows and one output lightness row: fine_[0] starts at
    // row 8 and L_out_ at row 16, 17 rows of max_width in all.
    for (int g = 0; g < kGroupRows; ++g) {
        coarse_[g] = buffer_.data() + static_cast<std::size_t>(g) * max_width;
        fine_[g] = buffer_.data() + static_cast<std::size_t>(kGroupRows + g) * max_width;
    }
    L_out_ = buffer_.data() + static_cast<std::size_t>(2 * kGroupRows) * max_width;
}

void StructureRowFinisher::finish(int count, int width, const float* const* coarse_taps,
                                  const float* const* fine_taps, const float* const* L,
                                  const float* const* a, const float* const* b, int depth,
                                  std::uint8_t* const* out) {
    if (count > kGroupRows || width > max_width_) {
        throw std::logic_error("more rows or columns than the finisher holds");
    }
    blur_column_rows(coarse_taps, count, width, GaussianKernel::coarse(), coarse_);
    blur_column_rows(fine_taps, count, width, GaussianKernel::fine(), fine_);
    for (int g = 0; g < count; ++g) {
        const float* l = L[g];
        const float* c = coarse_[g];
        const float* f = fine_[g];
        // L_out_ is reused for each row, so finish_into must convert it before the next pass; the
        // matched L[g] stays unchanged.
        structure_values(l, c, f, match_.weights, L_out_, width);
        match_.finish_into(L_out_, a[g], b[g], width, depth, out[g]);
    }
}

}  // namespace lumarix
