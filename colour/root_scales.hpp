#pragma once
// The scales that seed cube_root_near_unit's Halley step, for the vector forms
// that take the range reduction from the exponent bits: t in [1/512, 8) is
// u 2^-j with u in [1/2, 1), j = 3q + s (s in 0..2), and the scale is 2^-q c_s,
// indexed by k = j + 3 = 1025 - the biased exponent of t (0..11). Entries past
// the twelfth, in a longer table, are zero and never read.

#include <array>
#include <cstddef>

namespace lumarix::kernels {

template <std::size_t N = 12>
constexpr std::array<double, N> root_scales() {
    static_assert(N >= 12);
    constexpr double c[3] = {1.0, 0.7937005259840998, 0.6299605249474366};
    std::array<double, N> scales{};
    for (int k = 0; k < 12; ++k) {
        const int j = k - 3;
        const int q = j < 0 ? -1 : j / 3;
        double power = q < 0 ? 2.0 : 1.0;
        for (int i = 0; i < q; ++i) power *= 0.5;
        scales[static_cast<std::size_t>(k)] = power * c[j - 3 * q];
    }
    return scales;
}

}  // namespace lumarix::kernels
