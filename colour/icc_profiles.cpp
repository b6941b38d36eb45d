/*
 * Makes the ICC bytes of the three working profiles with Little CMS, from the engine's own
 * matrices and curve parameters. The first call of working_profile_icc builds all three through
 * make_profile, and later calls return views of the same stored bytes. The curve and description
 * functions feed that build and can also be called alone.
 */
#include "colour/icc_profiles.hpp"

#include <lcms2.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumarix {

namespace {

struct ProfileClose {
    void operator()(void* h) const { cmsCloseProfile(h); }
};
struct CurveFree {
    void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};
struct MluFree {
    void operator()(cmsMLU* m) const { cmsMLUfree(m); }
};

// The chromaticity of a column of XYZ values.
cmsCIExyY chromaticity(double x, double y, double z) {
    // The sum must not be zero. XYZ of 0.9505, 1 and 1.089 gives x = 0.3127 and y = 0.3290.
    const double sum = x + y + z;
    return {x / sum, y / sum, 1.0};
}

// The tag keeps its own copy, so the text object is freed on return, also when this throws.
void set_text(cmsHPROFILE h, cmsTagSignature tag, const char* text) {
    const std::unique_ptr<cmsMLU, MluFree> mlu(cmsMLUalloc(nullptr, 1));
    if (!mlu || !cmsMLUsetASCII(mlu.get(), "en", "US", text) || !cmsWriteTag(h, tag, mlu.get())) {
        throw std::runtime_error("Little CMS could not write a text tag");
    }
}

std::vector<std::uint8_t> make_profile(Profile profile) {
    const Matrix3& m = rgb_to_xyz_matrix(profile);
    // The white that the matrix maps (1, 1, 1) to, and the primaries its columns hold.
    const cmsCIExyY white = chromaticity(m[0][0] + m[0][1] + m[0][2], m[1][0] + m[1][1] + m[1][2],
                                         m[2][0] + m[2][1] + m[2][2]);
    const cmsCIExyYTRIPLE primaries = {chromaticity(m[0][0], m[1][0], m[2][0]),
                                       chromaticity(m[0][1], m[1][1], m[2][1]),
                                       chromaticity(m[0][2], m[1][2], m[2][2])};
    const CurveParameters p = working_profile_curve(profile);
    const std::unique_ptr<cmsToneCurve, CurveFree> curve(
        cmsBuildParametricToneCurve(nullptr, p.type, p.params));
    if (!curve) throw std::runtime_error("Little CMS could not make a tone curve");
    // All three channels share one curve, which the unique_ptr still owns and frees once.
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    const std::unique_ptr<void, ProfileClose> h(
        cmsCreateRGBProfileTHR(nullptr, &white, &primaries, curves));
    if (!h) throw std::runtime_error("Little CMS could not make a profile");
    // Set before the texts are written, because Little CMS picks the type of a text tag by the
    // profile's version.
    cmsSetProfileVersion(h.get(), 2.1);
    cmsSetHeaderRenderingIntent(h.get(), INTENT_PERCEPTUAL);
    const std::string description(working_profile_description(profile));
    set_text(h.get(), cmsSigProfileDescriptionTag, description.c_str());
    set_text(h.get(), cmsSigCopyrightTag, "No copyright, use freely");

    cmsUInt32Number size = 0;
    // A smaller size could not hold the header, and the date written into bytes 24 to 35 below
    // relies on it.
    if (!cmsSaveProfileToMem(h.get(), nullptr, &size) || size < 128) {
        throw std::runtime_error("Little CMS could not size a profile");
    }
    std::vector<std::uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(h.get(), bytes.data(), &size)) {
        throw std::runtime_error("Little CMS could not write a profile");
    }
    // Little CMS dates the header with the current time; a fixed date keeps every file that
    // carries the profile the same from run to run (2024-01-01 00:00:00).
    constexpr std::array<std::uint8_t, 12> kDate = {0x07, 0xe8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::copy(kDate.begin(), kDate.end(), bytes.begin() + 24);
    return bytes;
}

}  // namespace

std::string_view working_profile_description(Profile profile) {
    switch (profile) {
        case Profile::sRGB:
            return "Lumarix sRGB";
        case Profile::AdobeRGB:
            return "Lumarix Adobe RGB (1998) compatible";
        case Profile::ProPhoto:
            return "Lumarix ProPhoto RGB";
    }
    return "Lumarix sRGB";
}

CurveParameters working_profile_curve(Profile profile) {
    switch (profile) {
        case Profile::sRGB:
            // From d upwards the curve is (a * x + b) ^ g, below it c * x: 0.5 gives 0.214, while
            // 0.02 gives 0.02 / 12.92 = 0.00155.
            return {4, {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045}};
        case Profile::AdobeRGB:
            return {1, {2.19921875}};
        case Profile::ProPhoto:
            // Both pieces meet at 1/32: (1/32) ^ 1.8 and (1/32) / 16 are each 1/512.
            return {4, {1.8, 1.0, 0.0, 1.0 / 16.0, 0.03125}};
    }
    return {4, {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045}};
}

// The span stays valid for the rest of the process. If a build throws, nothing is stored and the
// next call tries again. The array order must match the values of Profile, which index it.
std::span<const std::uint8_t> working_profile_icc(Profile profile) {
    static const std::array<std::vector<std::uint8_t>, 3> profiles = {
        make_profile(Profile::sRGB), make_profile(Profile::AdobeRGB),
        make_profile(Profile::ProPhoto)};
    return profiles[static_cast<std::size_t>(profile)];
}

}  // namespace lumarix
