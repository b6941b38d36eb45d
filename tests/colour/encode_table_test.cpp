/*
 * Checks the transfer curves and the 8-bit encode table against each other for three profiles. The
 * curves are first pinned to closed formulas and exact ends; direct_code then turns encode into
 * the reference for the table's thresholds and for code_of. packed_code repeats the lookup from
 * the packed bucket entries, so the same inputs can be compared along all three routes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "colour/transfer_curves.hpp"

namespace lumarix {
namespace {

const Profile kProfiles[] = {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto};

// The cast truncates, so a code begins where the scaled curve reaches that whole number: sRGB
// 0.001 gives about 3.29, hence code 3. Inputs above 1 rely on encode clamping to 255, as a larger
// float would not fit the byte.
std::uint8_t direct_code(Profile p, double x) {
    return static_cast<std::uint8_t>(encode(p, x));
}

TEST(DecodeCurves, EndsAreExactAndTablesMatchTheCurves) {
    for (Profile p : kProfiles) {
        EXPECT_EQ(decode(p, 0.0), 0.0);
        EXPECT_EQ(decode(p, 1.0), 1.0);
        for (int v = 0; v < 256; ++v) EXPECT_EQ(decode_table(p)[v], decode(p, v / 255.0));
    }
    const auto& srgb = decode_table(Profile::sRGB);
    EXPECT_DOUBLE_EQ(srgb[10], 10 / 255.0 / 12.92);  // linear segment
    EXPECT_DOUBLE_EQ(srgb[128], std::pow((128 / 255.0 + 0.055) / 1.055, 2.4));
    const auto& prophoto = decode_table(Profile::ProPhoto);
    // 7/255 is about 0.027 and 10/255 about 0.039, one on each side of the switch from the linear
    // segment to the power.
    EXPECT_DOUBLE_EQ(prophoto[7], 7 / 255.0 / 16.0);
    EXPECT_DOUBLE_EQ(prophoto[10], std::pow(10 / 255.0, 1.8));
    EXPECT_DOUBLE_EQ(decode_table(Profile::AdobeRGB)[128], std::pow(128 / 255.0, 563.0 / 256.0));
}

TEST(EncodeCurves, BranchesAndClamp) {
    EXPECT_FLOAT_EQ(encode(Profile::sRGB, 0.001), static_cast<float>(12.92 * 0.001 * 255));
    EXPECT_EQ(encode(Profile::sRGB, 2.0), 255.0f);
    // 0.0019531 lies between 0.001953 and 1/512: the power branch.
    EXPECT_EQ(encode(Profile::ProPhoto, 0.0019531),
              static_cast<float>(std::pow(0.0019531, 0.5555555555555556) * 255));
    EXPECT_EQ(encode(Profile::AdobeRGB, 1.0), 255.0f);
}

TEST(EncodeTable, ThresholdsAreTheFirstValuesOfEachCode) {
    for (Profile p : kProfiles) {
        const EncodeTable& t = EncodeTable::of(p);
        for (int code = 1; code <= 255; ++code) {
            const double at = t.thresholds()[code];
            // The adjacent double below; with no value between the two, a threshold off by a
            // single step fails.
            const double below = std::nextafter(at, 0.0);
            ASSERT_EQ(direct_code(p, at), code) << "profile " << int(p);
            ASSERT_EQ(direct_code(p, below), code - 1) << "profile " << int(p);
            ASSERT_EQ(t.code_of(at), code);
            ASSERT_EQ(t.code_of(below), code - 1);
        }
    }
}

// The packed entries' lookup, as the vector kernels make it, one value at a time.
std::uint8_t packed_code(const EncodeTable& t, double linear) {
    // A NaN fails this comparison and becomes kLowest, so the index below stays in range.
    double x = linear > EncodeTable::kLowest ? linear : EncodeTable::kLowest;
    x = x < 1.0 ? x : 1.0;
    // Positive doubles sort like their bit patterns, so the high bits number the buckets and the
    // low bits give the offset inside one.
    const auto bits = std::bit_cast<std::int64_t>(x);
    const std::int64_t entry =
        t.bucket_entries()[(bits >> EncodeTable::kShift) - EncodeTable::kBase];
    // Strictly greater: a value at the stored offset still has the bucket's starting code, and the
    // next double gets one more.
    const bool reached = (bits & EncodeTable::kWithinBucket) > (entry & EncodeTable::kWithinBucket);
    return static_cast<std::uint8_t>((entry >> EncodeTable::kEntryCodeShift) + (reached ? 1 : 0));
}

// Every threshold and its neighbours, the ends of the range, and the starts and ends of buckets
// (where the offsets are 0 and largest) give the same code through the packed entries.
TEST(EncodeTable, PackedEntriesGiveEveryCodeOfTheLookup) {
    for (Profile p : kProfiles) {
        const EncodeTable& t = EncodeTable::of(p);
        std::vector<double> values = {
            0.0, EncodeTable::kLowest, 1.0, 2.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
        for (int code = 1; code <= 255; ++code) {
            const double at = t.thresholds()[code];
            values.insert(values.end(), {at, std::nextafter(at, 0.0), std::nextafter(at, 2.0)});
        }
        // Steps through bit patterns, 16384 to each doubling of the value; start - 1 is the double
        // just before.
        for (std::uint64_t start = std::bit_cast<std::uint64_t>(EncodeTable::kLowest);
             start < std::bit_cast<std::uint64_t>(1.0); start += std::uint64_t{1} << 38) {
            values.insert(values.end(),
                          {std::bit_cast<double>(start), std::bit_cast<double>(start - 1)});
        }
        for (const double x : values) ASSERT_EQ(packed_code(t, x), t.code_of(x)) << x;
    }
}

TEST(EncodeTable, AgreesWithTheCurveOnRandomValues) {
    std::mt19937_64 gen(3);
    // Uniform exponents give dark values as many draws as bright ones, and 10^0.3, about 2,
    // reaches past the clamp.
    std::uniform_real_distribution<double> exponent(-12.0, 0.3);
    for (Profile p : kProfiles) {
        const EncodeTable& t = EncodeTable::of(p);
        for (int i = 0; i < 200000; ++i) {
            const double x = std::pow(10.0, exponent(gen));
            ASSERT_EQ(t.code_of(x), direct_code(p, x)) << x;
            ASSERT_EQ(packed_code(t, x), direct_code(p, x)) << x;
        }
        EXPECT_EQ(t.code_of(0.0), 0);
        EXPECT_EQ(t.code_of(1e9), 255);
        EXPECT_EQ(t.code_of(std::numeric_limits<double>::quiet_NaN()), 0);
    }
}

}  // namespace
}  // namespace lumarix
