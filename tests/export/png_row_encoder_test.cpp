// The PNG file made as its rows come: the bytes of encode_png.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "export/chunked_deflate.hpp"
#include "export/png_decoder.hpp"
#include "export/png_encoder.hpp"
#include "export/png_row_encoder.hpp"
#include "parallel/task_pool.hpp"
#include "support/test_images.hpp"

namespace lumarix {
namespace {

// The file of `img` made by PngRowEncoder on `threads` threads as its rows come: they are copied
// in as they are "made", 13 at a time, and rows said done are scribbled over, so that a chunk
// reading them again would show.
std::vector<std::uint8_t> streamed_png(const RgbImage& img, std::span<const PngChunk> before,
                                       int threads) {
    cv::Mat rows(img.rows(), img.cols(), CV_8UC3, cv::Scalar::all(0));
    std::vector<std::uint8_t> file;
    std::mutex made;
    int final_rows = 0, done = 0, done_beyond_final = 0;
    PngRowEncoder encoder(
        rows_of(rows), before, threads,
        [&](std::span<const std::uint8_t> bytes) {
            file.insert(file.end(), bytes.begin(), bytes.end());
        },
        [&](int n) {
            const std::lock_guard<std::mutex> lock(made);
            EXPECT_GT(n, done);
            if (n > final_rows) ++done_beyond_final;
            rows.rowRange(done, n).setTo(cv::Scalar::all(77));
            done = n;
        });
    std::vector<std::function<void()>> tasks;
    for (int t = 0; t < threads; ++t) {
        tasks.emplace_back([&, t] {
            for (;;) {
                int have = 0;
                {
                    const std::lock_guard<std::mutex> lock(made);
                    if (final_rows < img.rows()) {
                        const int next = std::min(img.rows(), final_rows + 13);
                        img.mat()
                            .rowRange(final_rows, next)
                            .copyTo(rows.rowRange(final_rows, next));
                        final_rows = next;
                    }
                    have = final_rows;
                }
                if (!encoder.deflate_next(have, t) && have == img.rows()) return;
            }
        });
    }
    run_task_pool(tasks);
    encoder.finish();
    EXPECT_EQ(done_beyond_final, 0);
    return file;
}

// The number of IDAT chunks in a PNG file.
int idat_count(const std::vector<std::uint8_t>& file) {
    int count = 0;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (std::string_view(reinterpret_cast<const char*>(&file[at + 4]), 4) == "IDAT") ++count;
        at += 12 + length;
    }
    return count;
}

TEST(PngRowEncoder, MakesEncodePngsBytesAsTheRowsCome) {
    struct Case {
        int rows, cols;
        bool flat = false;
    };
    // One pixel; a chunk's worth of rows and less; rows cut across chunk ends; an odd width;
    // flat rows, whose chunks zlib deflates primed with the window of data before them.
    const Case cases[] = {{1, 1}, {3, 7}, {400, 1000}, {1200, 701}, {97, 3001}, {3000, 301, true}};
    const std::vector<PngChunk> profile = png_profile_chunks(Profile::ProPhoto);
    for (const Case& c : cases) {
        // Flat rows in 8 colours in turn, so that a chunk's matches reach rows back.
        const RgbImage img =
            c.flat ? test::make_rgb(c.rows, c.cols,
                                    [](int y, int) {
                                        return cv::Vec3b(static_cast<uchar>(40 + 10 * (y % 8)), 90,
                                                         160);
                                    })
                   : test::veined_rgb(c.rows, c.cols, 3);
        for (const bool with_profile : {false, true}) {
            const std::span<const PngChunk> before =
                with_profile ? std::span<const PngChunk>(profile) : std::span<const PngChunk>{};
            const std::vector<std::uint8_t> whole = encode_png(rows_of(img.mat()), 2, before);
            for (const int threads : {1, 4}) {
                SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) +
                             (c.flat ? " flat, " : ", ") + std::to_string(threads) + " threads");
                EXPECT_TRUE(streamed_png(img, before, threads) == whole);
            }
        }
    }
}

// Nearly flat data is written as one stream in one IDAT when that is shorter; data flat for its
// first chunks and then not is written in chunks, the streamed encoder sending on the parts it
// held back: the same bytes from both encoders on any number of threads, read back exactly.
TEST(PngRowEncoder, WritesNearlyFlatDataAsOneStreamAsEncodePngDoes) {
    // 3001 bytes a row: 1800 rows are 6 chunks, the first 3 flat in the second case.
    const auto bands = [](int y, int x) {
        return cv::Vec3b(static_cast<uchar>(40 + 10 * ((x + y) / 50 % 8)), 90, 160);
    };
    const RgbImage veined = test::veined_rgb(1800, 1000, 5);
    const RgbImage flat_then_not = test::make_rgb(1800, 1000, [&](int y, int x) {
        return y < 1100 ? bands(y, x) : veined.mat().at<cv::Vec3b>(y, x);
    });
    struct Case {
        const char* what;
        RgbImage img;
        int idats;
    };
    const Case cases[] = {{"flat", test::make_rgb(1800, 1000, bands), 1},
                          {"flat then not", flat_then_not, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> whole = encode_png(rows_of(c.img.mat()), 1);
        EXPECT_EQ(idat_count(whole), c.idats);
        for (const int threads : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            EXPECT_TRUE(encode_png(rows_of(c.img.mat()), threads) == whole);
            EXPECT_TRUE(streamed_png(c.img, {}, threads) == whole);
        }
        const std::optional<PngRows> read = read_png_rows(whole, 4);
        ASSERT_TRUE(read.has_value());
        const std::optional<RgbImage> back = png_rows_to_rgb(*read, 4);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(cv::norm(back->mat(), c.img.mat(), cv::NORM_INF), 0.0);
    }
}

TEST(PngRowEncoder, WaitsForTheRowsAChunkReadsAndFinishesOnlyWhenAllAreWritten) {
    const RgbImage img = test::veined_rgb(1000, 1000, 4);  // 3001 bytes a row: 3 chunks
    std::size_t written = 0;
    PngRowEncoder encoder(rows_of(img.mat()), {}, 1,
                          [&](std::span<const std::uint8_t> bytes) { written += bytes.size(); });
    ASSERT_EQ(encoder.chunks(), 3u);
    const int first = encoder.rows_needed(0);
    EXPECT_EQ(first, static_cast<int>((kDeflateChunkBytes + 3000) / 3001));
    EXPECT_FALSE(encoder.deflate_next(first - 1, 0));
    EXPECT_THROW(encoder.finish(), std::logic_error);
    EXPECT_TRUE(encoder.deflate_next(first, 0));
    EXPECT_FALSE(encoder.deflate_next(first, 0));
    EXPECT_TRUE(encoder.deflate_next(1000, 0));
    EXPECT_TRUE(encoder.deflate_next(1000, 0));
    EXPECT_FALSE(encoder.deflate_next(1000, 0));
    encoder.finish();
    EXPECT_EQ(written, encode_png(rows_of(img.mat()), 1).size());
}

}  // namespace
}  // namespace lumarix
