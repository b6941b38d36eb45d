/*
 * Checks that matching with wrapped edges treats a target as a tile that repeats without end.
 * Helpers build periodic textures, mosaics and rolled copies, and agreement reduces two images to
 * a share of equal values and a largest difference. The tests compare runs split among workers
 * with one pass over the whole image, a wrapped tile with the centre of a mirrored mosaic, and a
 * rolled result with the result of a rolled input. Mirrored runs serve as the counter-example, so
 * a measure that cannot see a seam fails too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "colour/colour.hpp"
#include "matching/matching.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// A texture made to tile: veins and shading with whole numbers of periods across
// and down, and grain that is itself periodic.
RgbImage seamless_texture(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> noise(-8.0, 8.0);
    std::vector<double> grain(static_cast<std::size_t>(rows) * cols);
    for (double& g : grain) g = noise(gen);
    const double tau = 6.283185307179586;
    return test::make_rgb(rows, cols, [&](int y, int x) {
        // Both angles gain exactly one full turn over the image, and below they are multiplied
        // only by whole numbers, so the pattern at x = cols would equal the one at x = 0. A
        // fractional factor on u or v would put a seam into the input itself.
        const double u = tau * x / cols, v = tau * y / rows;
        const double vein = std::abs(std::sin(2 * u + 3 * v + 1.3 * std::sin(v + 2 * u)));
        // Veins are the narrow bands where the sine nears zero: a value of 0.05 darkens by 80 * (1
        // - 0.5) = 40, and from 0.1 upwards nothing is taken off.
        const double dark = vein < 0.1 ? 80.0 * (1.0 - vein / 0.1) : 0.0;
        const double base = 150.0 + 40.0 * std::sin(u) * std::cos(2 * v) +
                            grain[static_cast<std::size_t>(y) * cols + x];
        // The clamp has to come before the cast, because converting a double outside the range of
        // uchar is undefined.
        auto c = [](double value) { return static_cast<uchar>(std::clamp(value, 0.0, 255.0)); };
        return cv::Vec3b(c(base + 20 - dark), c(base + 4 - dark), c(base - 18 - dark));
    });
}

RgbImage tiled(const RgbImage& t, int across, int down) {
    cv::Mat m;
    // cv::repeat takes the vertical count first, the reverse of this function's parameters.
    cv::repeat(t.mat(), down, across, m);
    return RgbImage::adopt(std::move(m));
}

RgbImage middle_tile(const RgbImage& mosaic, int rows, int cols) {
    // The rectangle starts one tile in and one tile down, the centre of a 3 x 3 mosaic. The clone
    // gives the result pixels of its own instead of a view into the mosaic.
    return RgbImage::adopt(mosaic.mat()(cv::Rect(cols, rows, cols, rows)).clone());
}

struct Agreement {
    double identical;  // share of channel values that are equal
    int largest;       // largest difference
};

Agreement agreement(const RgbImage& a, const RgbImage& b) {
    cv::Mat diff;
    cv::absdiff(a.mat(), b.mat(), diff);
    // One channel per element: minMaxLoc and countNonZero need that here, and total() then counts
    // channel values, not pixels. Ten pixels give 30 values, so 3 differing ones make a share of
    // 0.9.
    const cv::Mat flat = diff.reshape(1);
    double max_value = 0;
    cv::minMaxLoc(flat, nullptr, &max_value);
    const double equal = static_cast<double>(flat.total() - cv::countNonZero(flat));
    return {equal / static_cast<double>(flat.total()), static_cast<int>(max_value)};
}

// The expected result for the pipelines: conversion, statistics, matching and conversion back,
// each applied to the whole image in one call, with no strips to join.
RgbImage matched_whole(const RgbImage& reference, const RgbImage& target, double grain,
                       double structure, EdgeMode edges) {
    const LabImage tgt = rgb_to_lab(target, "sRGB");
    const LabImage out = run_matching_sequence(
        tgt, compute_lab_stats(rgb_to_lab(reference, "sRGB")), compute_lab_stats(tgt),
        test::params("sRGB", grain, structure, edges));
    return lab_to_rgb(out, "sRGB");
}

RgbImage full_run(const RgbImage& reference, const RgbImage& target, double grain, double structure,
                  int workers, EdgeMode edges) {
    RgbImage out = process_multicore(reference, target,
                                     test::params("sRGB", grain, structure, edges), workers);
    return out;
}

TEST(WrappedEdges, TheSameBitsForEveryWorkerCountAndEveryPipeline) {
    const RgbImage reference = test::veined_rgb(300, 400, 1);
    // 2100 columns: the strips' rows go through several column tiles.
    for (auto [rows, cols] : {std::pair{700, 530}, {300, 2100}, {37, 45}, {1, 90}, {90, 1}}) {
        const RgbImage target = seamless_texture(rows, cols, 2);
        // Expected once per size and compared for exact equality, so a worker count that changes
        // even one channel value fails. The sizes include a single row and a single column, where
        // wrapping leads straight back to the same pixel.
        const RgbImage expected = matched_whole(reference, target, 1.5, 3.0, EdgeMode::wrapped);
        for (int workers : {1, 3, 7}) {
            EXPECT_TRUE(full_run(reference, target, 1.5, 3.0, workers, EdgeMode::wrapped) ==
                        expected)
                << rows << "x" << cols << " on " << workers;
        }
        // A preview works on reduced images, so its expected result must start from those same
        // reductions. Matching at full size and shrinking afterwards would give other statistics
        // and other blurs.
        const PreviewImages at_working_size = preview_images(reference, target, 900);
        EXPECT_TRUE(quick_preview_process(
                        reference, target, test::params("sRGB", 1.5, 3.0, EdgeMode::wrapped), 900,
                        4) == matched_whole(at_working_size.reference, at_working_size.target, 1.5,
                                            3.0, EdgeMode::wrapped))
            << rows << "x" << cols;
    }
}

TEST(WrappedEdges, AWrappedTileIsTheMiddleOfTheMirroredMosaic) {
    const RgbImage reference = test::veined_rgb(300, 400, 1);
    struct Case {
        const char* what;
        int rows, cols;
        bool full;
    };
    const Case cases[] = {
        {"preview", 150, 200, false},
        {"full run in two strips", 520, 360, true},
        {"preview of a tile smaller than the coarse kernel", 50, 60, false},
        {"full run of a tile smaller than the coarse kernel", 50, 60, true},
    };
    for (const Case& c : cases) {
        const RgbImage tile = seamless_texture(c.rows, c.cols, 5);
        // Repeating a tile nine times leaves its mean and deviation the same but for rounding, so
        // both runs apply the same transfer. The middle tile has a whole tile on every side; even
        // 50 pixels exceed the 40 that the 81-wide coarse kernel reaches, so the mosaic's mirrored
        // borders do not touch it.
        const RgbImage mosaic = tiled(tile, 3, 3);
        RgbImage wrapped, mirrored;
        if (c.full) {
            wrapped = full_run(reference, tile, 1.0, 4.0, 4, EdgeMode::wrapped);
            mirrored = full_run(reference, mosaic, 1.0, 4.0, 4, EdgeMode::mirrored);
        } else {
            // Beyond 900 the mosaic would be shrunk while the single tile is not, and the two
            // could no longer be compared. The 150 x 200 tile gives 450 x 600.
            ASSERT_LE(std::max(mosaic.rows(), mosaic.cols()), 900) << c.what;
            wrapped = quick_preview_process(
                reference, tile, test::params("sRGB", 1.0, 4.0, EdgeMode::wrapped), 900, 4);
            mirrored =
                quick_preview_process(reference, mosaic, test::params("sRGB", 1.0, 4.0), 900, 4);
        }
        const Agreement a = agreement(wrapped, middle_tile(mirrored, c.rows, c.cols));
        // Not exact equality, since statistics summed over nine times as many values can round
        // differently: one value in ten thousand may differ, and by no more than 1.
        EXPECT_GE(a.identical, 0.9999) << c.what;
        EXPECT_LE(a.largest, 1) << c.what;
        // Mirrored edges on the tile itself are not the same picture near its edges.
        const RgbImage plain =
            c.full ? full_run(reference, tile, 1.0, 4.0, 4, EdgeMode::mirrored)
                   : quick_preview_process(reference, tile, test::params("sRGB", 1.0, 4.0), 900, 4);
        EXPECT_LT(agreement(plain, wrapped).identical, 0.99) << c.what;
    }
}

// Mean absolute difference between horizontally neighbouring pixels of columns
// x and x + 1, over all rows and channels.
double step_across(const cv::Mat& img, int x) {
    cv::Mat a, b, d;
    img.col(x).convertTo(a, CV_32F);
    img.col(x + 1).convertTo(b, CV_32F);
    cv::absdiff(a, b, d);
    const cv::Scalar s = cv::mean(d);
    return (s[0] + s[1] + s[2]) / 3.0;
}

// `img` rolled by (dx, dy): the pixel at (x, y) moves to (x + dx, y + dy), round the edges.
RgbImage rolled(const RgbImage& img, int dx, int dy) {
    // A window starting dx before the second copy shows the image shifted right by dx. With w =
    // 320 and dx = 160, source column 0 stands at mosaic column 320 and so at 160 in the window.
    // dx must lie in 0..w and dy in 0..h, or the window leaves the mosaic.
    const cv::Mat two = tiled(img, 2, 2).mat();
    const int w = img.cols(), h = img.rows();
    return RgbImage::adopt(two(cv::Rect(w - dx, h - dy, w, h)).clone());
}

TEST(WrappedEdges, TilesOfAWrappedResultMeetWithoutASeam) {
    const RgbImage reference = test::veined_rgb(300, 400, 1);
    const RgbImage tile = seamless_texture(256, 320, 9);
    const int w = tile.cols(), h = tile.rows();
    for (EdgeMode edges : {EdgeMode::wrapped, EdgeMode::mirrored}) {
        SCOPED_TRACE(edges == EdgeMode::wrapped ? "wrapped" : "mirrored");
        const RgbImage result = full_run(reference, tile, 0.0, 5.0, 3, edges);
        // The same texture with its borders moved into the middle: what used to
        // meet at the tile border now lies inside and is matched as interior.
        const RgbImage inside = full_run(reference, rolled(tile, w / 2, h / 2), 0.0, 5.0, 3, edges);
        // If edges are truly wrapped, rolling before or after matching makes no difference, so
        // this should agree with inside.
        const RgbImage result_rolled = rolled(result, w / 2, h / 2);
        const cv::Mat two = tiled(result, 2, 2).mat();
        // Columns w - 1 and w of the doubled image are the last column of one tile and the first
        // of the next.
        const double across = step_across(two, w - 1);
        // The same pair of source columns after the roll: 319 moves to 159 and 0 to 160, so the
        // step is measured at w / 2 - 1 = 159.
        const double across_inside = step_across(inside.mat(), w / 2 - 1);
        // Transposing turns rows into columns, so the same measure serves for the horizontal seam.
        const double down = step_across(cv::Mat(two.t()), h - 1);
        const double down_inside = step_across(cv::Mat(inside.mat().t()), h / 2 - 1);
        const Agreement a = agreement(result_rolled, inside);
        if (edges == EdgeMode::wrapped) {
            EXPECT_GE(a.identical, 0.9999);
            EXPECT_LE(a.largest, 1);
            EXPECT_NEAR(across, across_inside, 0.01 * across_inside);
            EXPECT_NEAR(down, down_inside, 0.01 * down_inside);
        } else {
            // The same measures find the seams that mirrored edges leave.
            EXPECT_LT(a.identical, 0.99);
            // The larger of the two ratios is taken, so a step more than a tenth too big in either
            // direction is enough.
            EXPECT_GT(std::max(across / across_inside, down / down_inside), 1.1);
        }
    }
}

}  // namespace
}  // namespace lumarix
