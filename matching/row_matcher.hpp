#pragma once
// RGB rows to transferred (and darkened) Lab rows, as a strip makes them.

#include <cstdint>

#include "colour/lab_rows.hpp"
#include "matching/row_transfer.hpp"

namespace lumarix {

struct RowMatcher {
    Profile profile;
    RowTransfer transfer;

    void operator()(const std::uint8_t* rgb, int n, float* L, float* a, float* b) const {
        rgb_row_to_lab(rgb, n, profile, L, a, b);
        transfer.apply(L, a, b, n);
    }
    // The same lightness alone, for pixels that only feed the blurs.
    void lightness(const std::uint8_t* rgb, int n, float* L) const {
        rgb_row_to_lightness(rgb, n, profile, L);
        transfer.apply_lightness(L, n);
    }
};

}  // namespace lumarix
