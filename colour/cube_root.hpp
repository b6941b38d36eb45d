#pragma once
// A cube root for the Lab function that vectorises: t is brought into [1/2, 1)
// by powers of 8 and 2, a polynomial gives five correct digits, and one Halley
// step against t itself brings the root to within a few units of the last bit.

namespace lumarix {

inline constexpr double kCubeRootMin = 1.0 / 512.0;
inline constexpr double kCubeRootMax = 8.0;

// For t in [1/512, 8).
inline double cube_root_near_unit(double t) {
    // Powers of 8 into [1/8, 1): exact scalings, root scaled by powers of 2.
    double u = t < 0.125 ? t * 8.0 : t;
    double scale = t < 0.125 ? 0.5 : 1.0;
    const double u8 = u * 8.0, half = scale * 0.5;
    scale = u < 0.125 ? half : scale;
    u = u < 0.125 ? u8 : u;
    const double eighth = u * 0.125;
    scale = u >= 1.0 ? 2.0 : scale;
    u = u >= 1.0 ? eighth : u;
    // Then into [1/2, 1); the scale only seeds the Halley step.
    const double by4 = scale * 0.6299605249474366, by2 = scale * 0.7937005259840998;
    scale = u < 0.25 ? by4 : (u < 0.5 ? by2 : scale);
    u = u < 0.25 ? u * 4.0 : (u < 0.5 ? u * 2.0 : u);
    double y = 0.13200613844039094;
    y = y * u - 0.62431546785654324;
    y = y * u + 1.2627865893449763;
    y = y * u - 1.4703360986250829;
    y = y * u + 1.3230557560744081;
    y = y * u + 0.37680536125561548;
    y *= scale;
    // Halley, written as a small correction so that rounding stays near the last bit.
    const double y3 = y * y * y;
    return y + y * (t - y3) / (2.0 * y3 + t);
}

}  // namespace lumarix
