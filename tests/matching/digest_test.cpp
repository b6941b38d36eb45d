// Digests of full runs and previews, taken once and checked in every build:
// the release build with its vector kernels and the build without them must
// give these bits, and so must any faster kernel that replaces today's.
//
// The targets are wider than a blur pass's column chunk (512) and tall enough
// for several strips, so seams, chunk edges and the mirrored borders all
// take part. When a change to the results is intended, the failure message
// gives each new digest.

#include <gtest/gtest.h>

#include "matching/matching.hpp"
#include "support/digest.hpp"
#include "support/match_params.hpp"

namespace lumarix {
namespace {

// One run and the digest its result must have. Where two rows differ in the worker count alone,
// they carry the same digest, which is how the tables state that the count must not change a bit.
struct RunCase {
    const char* cs;
    double grain, structure;
    int workers;
    std::uint64_t digest;
};

// Taking the table as a reference to an array lets N be deduced, so a case can be added without
// keeping a count in step.
template <std::size_t N>
void expect_full_run_digests(const RgbImage& reference, const RgbImage& target,
                             const RunCase (&cases)[N]) {
    for (const RunCase& c : cases) {
        const RgbImage out = process_multicore(reference, target,
                                               test::params(c.cs, c.grain, c.structure), c.workers);
        // The digests are compared as hex text, so a failure prints them in the notation the
        // tables use and not as decimal integers.
        EXPECT_EQ(test::hex(test::digest_of(out)), test::hex(c.digest))
            << c.cs << " grain " << c.grain << " structure " << c.structure << " on " << c.workers
            << " workers";
    }
}

TEST(ResultDigests, FullRuns) {
    const RgbImage reference = test::hashed_texture_rgb(210, 330, 1);
    const RgbImage target = test::hashed_texture_rgb(800, 600, 2);  // 3 strips on 3 workers
    // The rows cover grain alone, structure alone, both and neither. The 0.01 row keeps both
    // switched on at almost no strength, where a shortcut for zero must not be taken by mistake.
    const RunCase cases[] = {
        {"sRGB", 0.0, 0.0, 1, 0x7404b37d422acf05},
        {"sRGB", 0.0, 0.0, 3, 0x7404b37d422acf05},
        {"sRGB", 1.0, 2.0, 1, 0x3d5aaccc6263815c},
        {"sRGB", 1.0, 2.0, 4, 0x3d5aaccc6263815c},
        {"AdobeRGB", 0.0, 2.5, 2, 0x103370e24235a3fb},
        {"AdobeRGB", 1.5, 0.0, 3, 0x4a06e5cd20825d2a},
        {"ProPhoto", 2.5, 3.7, 1, 0x8957fc282794d751},
        {"ProPhoto", 2.5, 3.7, 5, 0x8957fc282794d751},
        {"ProPhoto", 0.01, 0.01, 2, 0xfaba78491483ddfc},
    };
    expect_full_run_digests(reference, target, cases);
}

// Rows wide enough to be cut into several column tiles.
TEST(ResultDigests, FullRunsOfWideTargets) {
    const RgbImage reference = test::hashed_texture_rgb(210, 330, 6);
    const RgbImage target = test::hashed_texture_rgb(600, 2300, 7);
    // The target has 600 rows, and strips are at least 256 rows high, so workers beyond the second
    // can help only by sharing columns. Seven workers do not divide evenly over two strips, which
    // tests an uneven share as well.
    const RunCase cases[] = {
        {"sRGB", 1.0, 2.0, 1, 0xe99b754977f45210},
        {"sRGB", 1.0, 2.0, 2, 0xe99b754977f45210},
        {"sRGB", 1.0, 2.0, 8, 0xe99b754977f45210},  // 2 strips, each shared by 4 workers
        {"ProPhoto", 0.0, 3.0, 3, 0x270a5fd402413797},
        {"ProPhoto", 0.0, 3.0, 16, 0x270a5fd402413797},
        {"AdobeRGB", 2.0, 0.0, 2, 0x7515a2b3c3c77a4a},
        {"AdobeRGB", 2.0, 0.0, 7, 0x7515a2b3c3c77a4a},
    };
    expect_full_run_digests(reference, target, cases);
}

// Each method with the controls over it: strength, channels and the gamut's handling, on any
// worker count.
TEST(ResultDigests, MethodsAndControls) {
    const RgbImage reference = test::hashed_texture_rgb(210, 330, 8);
    const RgbImage target = test::hashed_texture_rgb(800, 600, 9);
    // Adds to a run the four controls that test::params is not given here. Grain and structure are
    // not listed, as they are the same for all cases.
    struct MethodCase {
        MatchMethod method;
        GamutHandling gamut;
        double strength;
        MatchChannels channels;
        const char* cs;
        int workers;
        std::uint64_t digest;
    };
    // Histogram and linear each have a pair of rows that differ in the worker count alone. The
    // remaining rows mix strength, channels, gamut and colour space, so a failure in one of them
    // does not by itself tell which control caused it.
    const MethodCase cases[] = {
        {MatchMethod::histogram, GamutHandling::clip, 1.0, MatchChannels::all, "sRGB", 1,
         0x79f4b6f80282d511},
        {MatchMethod::histogram, GamutHandling::clip, 1.0, MatchChannels::all, "sRGB", 5,
         0x79f4b6f80282d511},
        {MatchMethod::histogram, GamutHandling::fit, 0.6, MatchChannels::colour, "AdobeRGB", 3,
         0xd284faac90359be1},
        {MatchMethod::histogram, GamutHandling::clip, 0.8, MatchChannels::lightness, "ProPhoto", 2,
         0x11152fadc0f5ae46},
        {MatchMethod::linear, GamutHandling::clip, 1.0, MatchChannels::all, "sRGB", 1,
         0x2dfb4255a1f246d4},
        {MatchMethod::linear, GamutHandling::clip, 1.0, MatchChannels::all, "sRGB", 4,
         0x2dfb4255a1f246d4},
        {MatchMethod::linear, GamutHandling::fit, 1.0, MatchChannels::all, "ProPhoto", 3,
         0x5b390926572a1dd7},
        {MatchMethod::linear, GamutHandling::clip, 0.5, MatchChannels::colour, "AdobeRGB", 2,
         0xaae2abcdf90abd9d},
        {MatchMethod::mean_deviation, GamutHandling::fit, 1.0, MatchChannels::all, "sRGB", 3,
         0x7d09ba5a2a5fa984},
        {MatchMethod::mean_deviation, GamutHandling::clip, 0.3, MatchChannels::lightness,
         "AdobeRGB", 1, 0x058c7873eb8a5378},
    };
    for (const MethodCase& c : cases) {
        // Grain 1.0 and structure 2.0 stay on, so each method is also checked together with the
        // steps that follow from them.
        MatchParams p = test::params(c.cs, 1.0, 2.0);
        p.method = c.method;
        p.gamut = c.gamut;
        p.strength = c.strength;
        p.channels = c.channels;
        const RgbImage out = process_multicore(reference, target, p, c.workers);
        // The enumerators are printed as integers, so a failing case has to be looked up by its
        // position in the enum.
        EXPECT_EQ(test::hex(test::digest_of(out)), test::hex(c.digest))
            << "method " << static_cast<int>(c.method) << " gamut " << static_cast<int>(c.gamut)
            << " strength " << c.strength << " channels " << static_cast<int>(c.channels) << " "
            << c.cs << " on " << c.workers << " workers";
    }
}

// Row sums and squared deviations, whose every bit the statistics carry on.
TEST(ResultDigests, RowMoments) {
    // 9000 is the greatest length tried below; a longer one would need longer rows here.
    std::vector<float> L(9000), a(9000), b(9000);
    for (std::size_t i = 0; i < L.size(); ++i) {
        const std::uint32_t h = test::mix(static_cast<std::uint32_t>(i));
        // Spans 0 to about 100.3. Dividing by 997 and not by a power of two fills the low bits of
        // the float, so a changed order of additions is likely to show in the sums.
        L[i] = static_cast<float>(h % 100000u) / 997.0f;
        // The shifted hash fits an int, and the cast comes before the subtraction so that half of
        // the values turn negative and do not wrap. The range is about -130 to 130.
        a[i] = static_cast<float>(static_cast<int>(h >> 12) % 20001 - 10000) / 77.0f;
        b[i] = static_cast<float>(static_cast<int>(h >> 3) % 30001 - 15000) / 131.0f;
    }
    test::Digest d;
    // The lengths lie on and beside multiples of 4, 8, 16 and 32, so that a vector loop is tested
    // with an empty tail as well as with short and long ones.
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 127, 900, 4097, 8001, 9000}) {
        // Starting one or three floats into the row moves the data off vector alignment, which
        // must not alter the result.
        for (int offset : {0, 1, 3}) {
            // Skips length 9000 at offsets 1 and 3, which would read past the end. That leaves 55
            // calls.
            if (n + offset > 9000) continue;
            const RowMoments m =
                row_moments(L.data() + offset, a.data() + offset, b.data() + offset, n);
            // All calls feed a single digest, so their order is part of the expected value:
            // adding, removing or reordering a length or an offset changes it.
            d.add(m.sum.data(), sizeof m.sum);
            d.add(m.squared_deviation.data(), sizeof m.squared_deviation);
        }
    }
    EXPECT_EQ(test::hex(d.value()), test::hex(0x698037832b09fe48));
}

TEST(ResultDigests, Previews) {
    const RgbImage reference = test::hashed_texture_rgb(700, 500, 3);
    // The longer side is brought to 900, and the other follows: 900 * 900 / 1300 = 623.
    const RgbImage large = test::hashed_texture_rgb(900, 1300, 4);  // previewed at 900 x 623
    const RgbImage small = test::hashed_texture_rgb(300, 640, 5);   // previewed as it is
    struct PreviewCase {
        // Points at one of the images above, which therefore have to outlive the table.
        const RgbImage* target;
        RunCase run;
    };
    const PreviewCase cases[] = {
        {&large, {"sRGB", 1.0, 2.0, 1, 0x2153d3d880751c83}},
        {&large, {"AdobeRGB", 0.0, 0.0, 4, 0x56ddc934f36c0a56}},
        {&large, {"ProPhoto", 2.0, 4.5, 3, 0x74d3c2fe19ac8899}},
        {&small, {"sRGB", 0.5, 1.5, 2, 0x4c03df31fe4e9ec5}},
        {&small, {"ProPhoto", 0.0, 3.0, 1, 0x694d9b782d9b5913}},
    };
    for (const PreviewCase& p : cases) {
        const RunCase& c = p.run;
        // 900 limits the longer side. The small target, at 640, is below it and is not enlarged.
        const RgbImage out = quick_preview_process(
            reference, *p.target, test::params(c.cs, c.grain, c.structure), 900, c.workers);
        EXPECT_EQ(test::hex(test::digest_of(out)), test::hex(c.digest))
            << p.target->cols() << " x " << p.target->rows() << " " << c.cs << " grain " << c.grain
            << " structure " << c.structure << " on " << c.workers << " workers";
    }
}

// Wrapped edges, in full runs (strips, shared columns) and previews (bands).
TEST(ResultDigests, WrappedEdges) {
    // The images are those of the full runs above, with the same seeds. The sRGB case with grain
    // 1.0 and structure 2.0 has another digest here than there, so the edge mode does reach the
    // result.
    const RgbImage reference = test::hashed_texture_rgb(210, 330, 1);
    const RgbImage target = test::hashed_texture_rgb(800, 600, 2);
    const RgbImage wide = test::hashed_texture_rgb(600, 2300, 7);
    // The flag picks the entry point, so one table holds both kinds of run under the same edge
    // mode.
    struct WrappedCase {
        const RgbImage* target;
        bool preview;
        RunCase run;
    };
    const WrappedCase cases[] = {
        {&target, false, {"sRGB", 1.0, 2.0, 1, 0x05aaaae74f5d64de}},
        {&target, false, {"sRGB", 1.0, 2.0, 4, 0x05aaaae74f5d64de}},
        {&target, false, {"AdobeRGB", 0.0, 3.0, 3, 0xf592ad077f7cd9f6}},
        {&target, false, {"ProPhoto", 2.5, 3.7, 5, 0xe09ef8870685fa93}},
        {&wide, false, {"sRGB", 1.0, 2.0, 8, 0x92065e7a55ff9d25}},
        {&wide, false, {"ProPhoto", 0.0, 3.0, 16, 0x1dd4344751a5dbbe}},
        {&wide, true, {"sRGB", 1.0, 2.0, 3, 0xb264161fd3d0ed61}},
        {&target, true, {"AdobeRGB", 0.5, 4.5, 1, 0x17c555cceaf13981}},
    };
    for (const WrappedCase& w : cases) {
        const RunCase& c = w.run;
        // Edges are wrapped for all cases; the other tests in this file leave the mode at what
        // test::params chooses.
        const MatchParams params = test::params(c.cs, c.grain, c.structure, EdgeMode::wrapped);
        const RgbImage out =
            w.preview ? quick_preview_process(reference, *w.target, params, 900, c.workers)
                      : process_multicore(reference, *w.target, params, c.workers);
        EXPECT_EQ(test::hex(test::digest_of(out)), test::hex(c.digest))
            << (w.preview ? "preview " : "full run ") << w.target->cols() << " x "
            << w.target->rows() << " " << c.cs << " grain " << c.grain << " structure "
            << c.structure << " on " << c.workers << " workers";
    }
}

}  // namespace
}  // namespace lumarix
