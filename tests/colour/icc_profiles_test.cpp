#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>
#include <vector>

#include "colour/icc_profiles.hpp"
#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

constexpr Profile kProfiles[] = {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto};

struct Opened {
    explicit Opened(Profile p) {
        const std::span<const std::uint8_t> icc = working_profile_icc(p);
        h = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    }
    ~Opened() {
        if (h) cmsCloseProfile(h);
    }
    cmsHPROFILE h = nullptr;
};

// Little CMS reads each profile back as what it is meant to be: a version 2 display profile of
// R,G,B to XYZ, with its description.
TEST(WorkingProfileIcc, ReadsBackAsADisplayProfileOfItsName) {
    for (const Profile p : kProfiles) {
        const Opened profile(p);
        ASSERT_NE(profile.h, nullptr) << profile_key(p);
        EXPECT_EQ(cmsGetDeviceClass(profile.h), cmsSigDisplayClass);
        EXPECT_EQ(cmsGetColorSpace(profile.h), cmsSigRgbData);
        EXPECT_EQ(cmsGetPCS(profile.h), cmsSigXYZData);
        EXPECT_EQ(cmsGetEncodedICCversion(profile.h) >> 24, 2u);
        char text[128] = {};
        cmsGetProfileInfoASCII(profile.h, cmsInfoDescription, "en", "US", text, sizeof text);
        EXPECT_EQ(std::string(text), working_profile_description(p));
        // The same bytes every time: nothing in them comes from the clock.
        const std::span<const std::uint8_t> icc = working_profile_icc(p);
        EXPECT_EQ(icc[24] << 8 | icc[25], 2024) << profile_key(p);
        EXPECT_EQ(icc.size(), (icc[0] << 24 | icc[1] << 16 | icc[2] << 8 | icc[3]));
    }
}

// Every grey level and every level of each primary, through the profile to the XYZ of the
// connection space, lands where the engine's own decode curve and matrix put it once adapted
// to D50 by the profile's own adaptation (its chad tag): within 5e-5, the precision of the
// file's 16.16 fixed-point colorants and its sampled curve.
TEST(WorkingProfileIcc, HoldsTheEnginesCurveAndMatrix) {
    for (const Profile p : kProfiles) {
        const Opened profile(p);
        ASSERT_NE(profile.h, nullptr);
        cmsHPROFILE xyz = cmsCreateXYZProfile();
        cmsHTRANSFORM t = cmsCreateTransform(profile.h, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
        ASSERT_NE(t, nullptr);
        const auto* chad =
            static_cast<const double*>(cmsReadTag(profile.h, cmsSigChromaticAdaptationTag));
        ASSERT_NE(chad, nullptr);
        const Matrix3& m = rgb_to_xyz_matrix(p);
        double worst = 0;
        for (int v = 0; v < 256; ++v) {
            for (int which = 0; which < 4; ++which) {
                double rgb[3];
                for (int c = 0; c < 3; ++c) rgb[c] = which == 3 || which == c ? v / 255.0 : 0.0;
                double out[3];
                cmsDoTransform(t, rgb, out, 1);
                double engine[3], adapted[3];
                for (int i = 0; i < 3; ++i) {
                    engine[i] = 0;
                    for (int c = 0; c < 3; ++c) engine[i] += m[i][c] * decode(p, rgb[c]);
                }
                for (int i = 0; i < 3; ++i) {
                    adapted[i] = chad[3 * i] * engine[0] + chad[3 * i + 1] * engine[1] +
                                 chad[3 * i + 2] * engine[2];
                    worst = std::max(worst, std::abs(adapted[i] - out[i]));
                }
            }
        }
        EXPECT_LT(worst, 5e-5) << profile_key(p);
        // The adaptation of a D65 white is far from none; ProPhoto's own white is D50 already.
        const bool d50 = p == Profile::ProPhoto;
        EXPECT_EQ(std::abs(chad[8] - 1.0) < 1e-3, d50) << profile_key(p) << " " << chad[8];
        cmsDeleteTransform(t);
        cmsCloseProfile(xyz);
    }
}

}  // namespace
}  // namespace lumarix
