// Our PNG reader against OpenCV's reading of the same files, sample for sample.
#include <gtest/gtest.h>

#include <atomic>
#include <span>

#include <zlib.h>

#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "colour/rgb_image.hpp"
#include "export/decode_error.hpp"
#include "export/image_decoding.hpp"
#include "export/pixel_rows.hpp"
#include "export/png_decoder.hpp"
#include "export/png_encoder.hpp"
#include "export/png_inflate.hpp"
#include "tests/export/png_fixture.hpp"
#include "tests/export/reference_decoders.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::PngKind;

cv::Mat opencv_rgb(const Bytes& bytes) {
    const cv::Mat bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::Mat rgb;
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

bool same_samples(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

std::vector<PngKind> kinds_of_file() {
    std::vector<PngKind> kinds;
    const std::pair<int, int> types_and_depths[] = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                                    {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                                    {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};
    for (const auto& [type, depth] : types_and_depths) {
        for (const int filters : {0x08, 0x10, 0x20, 0x40, 0x80, 0xf8}) {
            kinds.push_back({type, depth, 13, 7, filters});
        }
        kinds.push_back({type, depth, 1, 1});
        kinds.push_back({type, depth, 1, 9});
        kinds.push_back({type, depth, 9, 1});
        kinds.push_back({type, depth, 37, 5, 0xf8, false, true});
        kinds.push_back({type, depth, 37, 5, 0xf8, true});  // left to OpenCV
    }
    kinds.push_back({3, 8, 31, 6, 0xf8, false, false, 5});
    kinds.push_back({3, 4, 31, 6, 0xf8, false, true, 3});
    kinds.push_back({2, 8, 1023, 70, 0xf8, false, false, 0, 0});   // stored blocks
    kinds.push_back({6, 8, 4001, 300, 0xf8, false, false, 0, 1});  // many IDAT chunks
    return kinds;
}

class PngReading : public ::testing::TestWithParam<PngKind> {};

TEST_P(PngReading, GivesOpenCvsSamples) {
    const Bytes bytes = test::make_png(GetParam());
    const cv::Mat expected = opencv_rgb(bytes);
    ASSERT_FALSE(expected.empty());
    for (const int workers : {1, 3}) {
        EXPECT_TRUE(same_samples(decode_image_bytes(bytes, {}, workers).mat(), expected));
    }
    // Every kind but the interlaced is read by our reader, not left to OpenCV.
    const std::optional<RgbImage> ours = decode_png(bytes, 2);
    EXPECT_EQ(ours.has_value(), !GetParam().interlaced);
    if (ours) {
        EXPECT_TRUE(same_samples(ours->mat(), expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngReading, ::testing::ValuesIn(kinds_of_file()),
                         [](const auto& info) { return info.param.name(); });

// Our encoder's files hold their data in chunks cut by flushes, which are inflated at once;
// matches into the data before a chunk are filled in afterwards. Rows that repeat make many such
// matches; a flat image makes so many that its chunks are inflated again, each once the data
// before it is whole.
TEST(PngReading, ReadsOurOwnEncodersFilesOnAnyNumberOfWorkers) {
    const cv::Mat noise = test::noise_image(1001, 700).mat().clone();
    cv::Mat repeating = test::noise_image(1001, 8, 3).mat().clone();
    repeating = cv::repeat(repeating, 88, 1);
    const cv::Mat flat(700, 1001, CV_8UC3, cv::Scalar(9, 80, 200));
    for (const cv::Mat& pixels : {noise, repeating, flat}) {
        const Bytes bytes = encode_png(rows_of(pixels), 4);
        for (const int workers : {1, 2, 3, 8}) {
            const std::optional<RgbImage> ours = decode_png(bytes, workers);
            ASSERT_TRUE(ours);
            EXPECT_TRUE(same_samples(ours->mat(), pixels)) << workers << " workers";
        }
    }
}

// A flat image's chunks copy nearly all of themselves from the data before them: they are
// inflated again once it is whole, and the stream is still inflated in parts as they come.
TEST(PngReading, ChunksThatCopyMostOfThemselvesFromTheWindowAreInflatedInParts) {
    const cv::Mat flat(1000, 1000, CV_8UC3, cv::Scalar(30, 120, 200));
    const Bytes png = encode_png(rows_of(flat), 4);
    const std::vector<test::PngChunk> chunks = test::png_chunks(png);
    std::vector<std::span<const std::uint8_t>> pieces;
    for (const test::PngChunk& chunk : chunks) {
        if (chunk.type == "IDAT") pieces.emplace_back(chunk.data);
    }
    ASSERT_GE(pieces.size(), 3u);
    const std::size_t size = 1000 * (1 + 3 * 1000);
    const Bytes expected = test::inflate_png_data(png, size);
    for (const int workers : {3, 8}) {
        Bytes out(size);
        std::atomic<std::size_t> ready{0};
        EXPECT_TRUE(inflate_png_data_as_parts_come(pieces, out, workers, ready)) << workers;
        EXPECT_EQ(out, expected) << workers << " workers";
    }
}

// OpenCV turns a PNG by the orientation of its EXIF block; such a file is left to it.
TEST(PngReading, AnExifOrientationIsAppliedAsOpenCvAppliesIt) {
    const Bytes plain = test::make_png({2, 8, 5, 3});
    const Bytes exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0,
                        3,   0,   0, 0,  1, 0, 6, 0, 0, 0, 0, 0,    0};
    Bytes turned(plain.begin(), plain.begin() + 33);  // the signature and IHDR
    const Bytes length = {0, 0, 0, static_cast<std::uint8_t>(exif.size())};
    turned.insert(turned.end(), length.begin(), length.end());
    const std::size_t type_at = turned.size();
    turned.insert(turned.end(), {'e', 'X', 'I', 'f'});
    turned.insert(turned.end(), exif.begin(), exif.end());
    const uLong crc = crc32(0, turned.data() + type_at, static_cast<uInt>(turned.size() - type_at));
    for (int shift = 24; shift >= 0; shift -= 8)
        turned.push_back(static_cast<std::uint8_t>(crc >> shift));
    turned.insert(turned.end(), plain.begin() + 33, plain.end());

    EXPECT_FALSE(decode_png(turned, 2));
    const RgbImage read = decode_image_bytes(turned);
    EXPECT_EQ(read.cols(), 3);  // turned a quarter
    EXPECT_TRUE(same_samples(read.mat(), opencv_rgb(turned)));
}

// Sets the CRC of the chunk whose data holds byte `at` of `png` to match its bytes.
void fix_crc_around(Bytes& png, std::size_t at) {
    std::size_t chunk = 8;
    for (;;) {
        const std::uint32_t length = (std::uint32_t{png[chunk]} << 24) | (png[chunk + 1] << 16) |
                                     (png[chunk + 2] << 8) | png[chunk + 3];
        if (at < chunk + 12 + length) {
            const uLong crc = crc32(0, png.data() + chunk + 4, length + 4);
            for (int i = 0; i < 4; ++i) {
                png[chunk + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
            }
            return;
        }
        chunk += 12 + length;
    }
}

// Damage that the chunks' CRCs do not show is found by inflating or by the Adler-32, in one
// pass or in parts, and the file refused as OpenCV refuses it.
TEST(PngReading, DamagedDataUnderARightCrcIsRefused) {
    const cv::Mat noise = test::noise_image(1001, 700).mat().clone();
    const Bytes good = encode_png(rows_of(noise), 4);
    for (const std::size_t at : {good.size() / 3, good.size() - 30}) {
        Bytes bad = good;
        bad[at] ^= 0x01;
        fix_crc_around(bad, at);
        SCOPED_TRACE(at);
        for (const int workers : {1, 2, 8}) EXPECT_FALSE(decode_png(bad, workers));
        EXPECT_TRUE(opencv_rgb(bad).empty());
        EXPECT_THROW(decode_image_bytes(bad), ImageDecodeError);
    }
}

// Damage of each kind is refused, as OpenCV refuses it, or read as OpenCV reads it.
TEST(PngReading, DamagedFilesGetOpenCvsAnswer) {
    const Bytes good = test::make_png({2, 8, 64, 48, 0xf8});
    std::vector<std::pair<std::string, Bytes>> damaged;
    for (const std::size_t cut :
         {good.size() - 1, good.size() - 13, good.size() / 2, std::size_t{40}}) {
        damaged.emplace_back("cut at " + std::to_string(cut),
                             Bytes(good.begin(), good.begin() + cut));
    }
    for (const std::size_t at : {good.size() / 2, good.size() - 20, std::size_t{20}}) {
        Bytes flipped = good;
        flipped[at] ^= 0x10;
        damaged.emplace_back("byte flipped at " + std::to_string(at), flipped);
    }
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(decode_png(bytes, 2));
        const cv::Mat expected = opencv_rgb(bytes);
        // Nothing of the libraries' reaches standard error.
        testing::internal::CaptureStderr();
        try {
            const RgbImage read = decode_image_bytes(bytes);
            EXPECT_TRUE(same_samples(read.mat(), expected));
        } catch (const ImageDecodeError&) {
            EXPECT_TRUE(expected.empty());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A chunk of `type` holding `data`, its length and CRC around it.
void put_chunk(Bytes& png, const char* type, const Bytes& data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(length >> shift));
    const std::size_t from = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, png.data() + from, static_cast<uInt>(png.size() - from));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// An 8-bit R,G,B file of width x height whose image data is `stream`, in chunks of `piece` bytes
// (0: one chunk).
Bytes png_of_stream(int width, int height, const Bytes& stream, std::size_t piece) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    for (const int v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    header.insert(header.end(), {8, 2, 0, 0, 0});
    put_chunk(png, "IHDR", header);
    const std::size_t step = piece == 0 ? stream.size() : piece;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        put_chunk(png, "IDAT",
                  Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                        stream.begin() +
                            static_cast<std::ptrdiff_t>(std::min(stream.size(), at + step))));
    }
    put_chunk(png, "IEND", {});
    return png;
}

// Filtered rows of 8-bit R,G,B, each of filter type y % 5: random bytes, every third row a copy
// of the one eight rows above, so that the stream's matches reach far back.
Bytes filtered_rows(int width, int height) {
    const std::size_t line = std::size_t{3} * static_cast<std::size_t>(width) + 1;
    Bytes raw(line * static_cast<std::size_t>(height));
    std::uint32_t random = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + line * static_cast<std::size_t>(y);
        if (y >= 8 && y % 3 == 0) {
            std::memcpy(row, row - 8 * line, line);
        } else {
            for (std::size_t i = 1; i < line; ++i) {
                random = random * 1103515245u + 12345u;
                row[i] = static_cast<std::uint8_t>(random >> 24);
            }
        }
        row[0] = static_cast<std::uint8_t>(y % 5);
    }
    return raw;
}

Bytes zlib_stream(const Bytes& raw, const Bytes& dictionary = {}) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 6), Z_OK);
    if (!dictionary.empty()) {
        deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }
    Bytes out(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Image data in one zlib stream (as most programs write it) is inflated in one pass, the rows
// undone as they come within the image's memory, whatever the chunks it is cut into: OpenCV's
// samples, handed on in order. Damage to the stream, or a stream that does not fit the header,
// is refused on every path.
TEST(PngReading, OneStreamIsReadInOnePassAndItsDamageRefused) {
    constexpr int kWidth = 1200, kHeight = 400;  // more than one step of the inflating
    const Bytes raw = filtered_rows(kWidth, kHeight);
    const Bytes stream = zlib_stream(raw);
    struct Damage {
        const char* what;
        Bytes stream;
        int height;
    };
    Bytes flipped = stream, wrong_check = stream, cut = stream, longer = stream, bad_filter = raw;
    flipped[flipped.size() / 2] ^= 0x20;
    wrong_check.back() ^= 0x01;
    cut.resize(cut.size() - 9);
    longer.insert(longer.end(), {0, 0, 0});
    bad_filter[(std::size_t{3} * kWidth + 1) * 250] = 5;
    const Damage damaged[] = {
        {"a byte flipped", flipped, kHeight},
        {"a wrong Adler-32", wrong_check, kHeight},
        {"cut short", cut, kHeight},
        {"bytes after its end", longer, kHeight},
        {"a row short of the header", stream, kHeight + 1},
        {"a row more than the header", stream, kHeight - 1},
        {"a filter type that does not exist", zlib_stream(bad_filter), kHeight},
        {"a preset dictionary", zlib_stream(raw, Bytes(100, 7)), kHeight},
    };
    for (const std::size_t piece : {std::size_t{0}, std::size_t{8192}, std::size_t{997}}) {
        SCOPED_TRACE("chunks of " + std::to_string(piece) + " bytes");
        const Bytes good = png_of_stream(kWidth, kHeight, stream, piece);
        const cv::Mat expected = opencv_rgb(good);
        ASSERT_FALSE(expected.empty());
        for (const int workers : {1, 2, 3, 8}) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            const std::optional<RgbImage> read = decode_png(good, workers);
            ASSERT_TRUE(read);
            EXPECT_TRUE(same_samples(read->mat(), expected));
            Bytes file = good;
            int handed_on = 0;
            bool in_order = true;
            const std::optional<RgbImage> streamed =
                decode_png_rgb8_in_order(file, workers, [&](const cv::Mat& rows, int n) {
                    in_order = in_order && n > handed_on && n <= rows.rows &&
                               same_samples(rows.rowRange(0, n), expected.rowRange(0, n));
                    handed_on = n;
                });
            ASSERT_TRUE(streamed);
            EXPECT_TRUE(same_samples(streamed->mat(), expected));
            EXPECT_TRUE(in_order);
            EXPECT_EQ(handed_on, kHeight);
            for (const Damage& d : damaged) {
                SCOPED_TRACE(d.what);
                Bytes bad = png_of_stream(kWidth, d.height, d.stream, piece);
                EXPECT_FALSE(decode_png(bad, workers));
                EXPECT_FALSE(decode_png_rgb8_in_order(bad, workers, [](const cv::Mat&, int) {}));
            }
        }
    }
}

}  // namespace
}  // namespace lumarix
