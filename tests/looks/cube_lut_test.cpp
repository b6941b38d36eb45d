/*
 * Checks that an exported cube table, applied to the target by an independent reader, gives nearly
 * the same pixels as the matching engine. Statistics of a reference and a target go into cube_lut,
 * whose text parse_cube turns back into numbers and apply interpolates for each pixel. The same
 * pair goes through process_multicore, and the two results are compared value by value. Table
 * sizes out of range are checked last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "colour/failures.hpp"
#include "looks/cube_lut.hpp"
#include "matching/full_resolution.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

struct Cube {
    int size = 0;
    std::vector<float> rgb;  // red fastest
};

// Keeps the triples in file order. A line counts as data only if it starts with a digit or a minus
// sign, so blank lines, comments and keyword lines are passed over. The size stays 0 if its line
// is absent, which the test's size check catches.
Cube parse_cube(const std::string& text) {
    std::istringstream in(text);
    Cube cube;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("LUT_3D_SIZE ", 0) == 0) cube.size = std::stoi(line.substr(12));
        if (line.empty() ||
            !(std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) {
            continue;
        }
        std::istringstream values(line);
        float r, g, b;
        values >> r >> g >> b;
        cube.rgb.insert(cube.rgb.end(), {r, g, b});
    }
    return cube;
}

// The table applied to one 8-bit colour with trilinear interpolation, as 8-bit codes truncated
// as the engine truncates.
cv::Vec3b apply(const Cube& cube, const std::uint8_t* px) {
    const int n = cube.size;
    float t[3];
    int i0[3];
    for (int c = 0; c < 3; ++c) {
        const float x = static_cast<float>(px[c]) / 255.0f * static_cast<float>(n - 1);
        // The lower corner stops at n - 2 so that its upper neighbour exists. With n = 33, code
        // 255 gives x = 32, corner 31 and fraction 1, which lands wholly on entry 32; code 128
        // gives x = 16.06, corner 16 and fraction 0.06. The table needs at least two points a
        // side.
        i0[c] = std::min(static_cast<int>(x), n - 2);
        t[c] = x - static_cast<float>(i0[c]);
    }
    cv::Vec3b out;
    for (int ch = 0; ch < 3; ++ch) {
        float v = 0.0f;
        for (int corner = 0; corner < 8; ++corner) {
            const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
            const float w =
                (dr ? t[0] : 1 - t[0]) * (dg ? t[1] : 1 - t[1]) * (db ? t[2] : 1 - t[2]);
            // Red moves fastest, then green, then blue: red 16, green 0, blue 1 in a table of 33
            // is entry 1 * 33 * 33 + 16 = 1105, whose floats start at 3315.
            const std::size_t at =
                (static_cast<std::size_t>(i0[2] + db) * n + (i0[1] + dg)) * n + (i0[0] + dr);
            v += w * cube.rgb[3 * at + ch];
        }
        // Clamping comes before the cast because a float outside the range of the integer type has
        // no defined conversion. The cast drops the fraction, so 127.5 becomes 127.
        out[ch] = static_cast<std::uint8_t>(std::clamp(v * 255.0f, 0.0f, 255.0f));
    }
    return out;
}

TEST(CubeLut, AppliedToTheTargetItGivesTheMatchWithoutStructure) {
    // A gentle pair, whose result stays almost wholly inside each gamut.
    const RgbImage reference = test::veined_rgb(120, 120, 21);
    const RgbImage target = test::veined_rgb(200, 240, 22);
    for (const char* cs : {"sRGB", "AdobeRGB", "ProPhoto"}) {
        for (MatchMethod method : {MatchMethod::mean_deviation, MatchMethod::linear}) {
            MatchParams p = test::params(cs, 0.5, 0.0);
            p.method = method;
            const StatsNeeds needs = stats_needed(method);
            const MatchStats rs = match_stats_of_rgb(reference, p.profile, {}, needs, 2);
            const MatchStats ts = match_stats_of_rgb(target, p.profile, {}, needs, 2);
            const Cube cube = parse_cube(cube_lut(rs, ts, target, p, 33, "test", 4));
            // These two must stop the test on failure, since apply trusts the size and would index
            // past a shorter table.
            ASSERT_EQ(cube.size, 33);
            ASSERT_EQ(cube.rgb.size(), 3u * 33 * 33 * 33);
            const RgbImage expected = process_multicore(reference, target, p, 2);
            std::size_t close = 0, total = 0;
            for (int y = 0; y < target.rows(); ++y) {
                for (int x = 0; x < target.cols(); ++x) {
                    const cv::Vec3b got = apply(cube, target.row(y) + 3 * x);
                    for (int c = 0; c < 3; ++c) {
                        close += std::abs(got[c] - expected.row(y)[3 * x + c]) <= 2;
                        ++total;
                    }
                }
            }
            // The target has 200 * 240 * 3 = 144000 values, so at most 144 may differ by more than
            // two codes.
            EXPECT_GE(static_cast<double>(close) / static_cast<double>(total), 0.999)
                << cs << " method " << static_cast<int>(method);
        }
    }
    const MatchStats s = match_stats_of_rgb(target, Profile::sRGB, {}, {}, 1);
    // Sizes 66 and 1 are refused before any table is returned; the exact limits are not pinned
    // here.
    EXPECT_THROW(cube_lut(s, s, target, MatchParams{}, 66, "x", 1), InputError);
    EXPECT_THROW(cube_lut(s, s, target, MatchParams{}, 1, "x", 1), InputError);
}

}  // namespace
}  // namespace lumarix
