/*
 * Looks up the colour profiles and inverts their matrices. A Profile's numeric value is its index
 * in M_RGB2XYZ, so the enum and the table must keep the same order.
 */
#include "colour/profiles.hpp"

#include <stdexcept>
#include <string>

#include "colour/failures.hpp"

namespace lumarix {

// The match is exact and case-sensitive, so "srgb" throws.
Profile profile_from_key(std::string_view key) {
    for (std::size_t i = 0; i < M_RGB2XYZ.size(); ++i) {
        if (M_RGB2XYZ[i].key == key) return static_cast<Profile>(i);
    }
    throw InputError("unknown colour profile: " + std::string(key));
}

std::string_view profile_key(Profile profile) {
    return M_RGB2XYZ.at(static_cast<std::size_t>(profile)).key;
}

const Matrix3& rgb_to_xyz_matrix(Profile profile) {
    return M_RGB2XYZ[static_cast<std::size_t>(profile)].m;
}

Matrix3 invert(const Matrix3& m) {
    // Cofactor expansion; the profile matrices are far from singular.
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    // The cofactor's sign is folded into the order of the products, so det simply adds three
    // terms.
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (det == 0.0) throw std::domain_error("singular matrix");
    // Cofactors go in transposed: c01 belongs to row 0, column 1 of m but lands in r[1][0].
    Matrix3 r{};
    r[0][0] = c00 / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = c01 / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = c02 / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

const Matrix3& xyz_to_rgb_matrix(Profile profile) {
    // Built once, on the first call, and kept until the program ends, so returned references stay
    // valid.
    static const std::array<Matrix3, 3> inverses = {invert(M_RGB2XYZ[0].m), invert(M_RGB2XYZ[1].m),
                                                    invert(M_RGB2XYZ[2].m)};
    return inverses[static_cast<std::size_t>(profile)];
}

}  // namespace lumarix
