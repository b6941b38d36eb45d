/*
 * Checks the JPEG reader sample for sample against OpenCV's decoder, and checks the reasons it
 * gives when it refuses a file. Pictures are generated, encoded in memory by the fixture encoder
 * or by OpenCV, and decoded by both readers with no difference allowed. Small helpers also alter
 * the encoded bytes, by inserting a segment, cutting the file or rewriting its frame header, and
 * the results go to the comparison or to a check of the error text. Decoding with several worker
 * counts, and from files made of a few restart intervals, shows that dividing the work leaves the
 * rows unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/decode_error.hpp"
#include "export/decode_limits.hpp"
#include "export/image_decoding.hpp"
#include "export/jpeg_decoder.hpp"
#include "export/jpeg_restarts.hpp"
#include "tests/export/jpeg_fixture.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::encode_jpeg;
using test::JpegForm;

// Samples with both smooth runs and sharp detail, so that every stage of decoding shows.
cv::Mat samples(int width, int height, int channels, unsigned seed = 3) {
    cv::Mat noise(height, width, CV_8UC(channels));
    // The fixed seed gives the same picture for the same arguments, so a failure can be repeated.
    cv::theRNG().state = seed;
    cv::randu(noise, 0, 256);
    cv::Mat smooth;
    cv::GaussianBlur(noise, smooth, cv::Size(5, 5), 2.0);
    cv::Mat out = smooth.clone();
    // The left half gets the raw noise back through a view into `out`, and the right half stays
    // blurred. At width 1 the left half would have no columns, so the picture stays smooth.
    if (width > 1) {
        const cv::Rect left(0, 0, width / 2, height);
        cv::Mat into = out(left);
        noise(left).copyTo(into);
    }
    return out;
}

// What OpenCV's imdecode gives in its colour mode, as R,G,B.
cv::Mat opencv_rgb(const Bytes& bytes) {
    const cv::Mat bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::Mat rgb;
    // imdecode returns an empty matrix for a file it can't read, and cvtColor throws on one, so
    // the empty matrix is passed on for the caller to check.
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// The reason a file is refused, or an empty string when it is read, so a file accepted by mistake
// shows up as a wrong reason. Exceptions of other types pass through.
std::string error_of(const Bytes& bytes) {
    try {
        decode_image_bytes(bytes);
    } catch (const ImageDecodeError& e) {
        return e.what();
    }
    return "";
}

// The sizes are asserted before the samples because cv::norm throws on matrices of different
// sizes. NORM_INF is the largest single difference, so 0.0 means that all samples are equal. A
// failed ASSERT returns from this helper only; the calling test goes on to its next case.
void expect_as_opencv(const Bytes& bytes) {
    const cv::Mat expected = opencv_rgb(bytes);
    ASSERT_FALSE(expected.empty());
    const RgbImage ours = decode_image_bytes(bytes);
    ASSERT_EQ(ours.cols(), expected.cols);
    ASSERT_EQ(ours.rows(), expected.rows);
    EXPECT_EQ(cv::norm(ours.mat(), expected, cv::NORM_INF), 0.0);
}

TEST(JpegDecoding, SamplesAreThoseOfOpenCv) {
    struct Case {
        const char* name;
        int channels, width, height;
        JpegForm form;
    };
    // Many of the sizes end inside a block: 61 x 37 at 4:2:2 has units of 16 x 8 pixels, so 13
    // columns and 5 rows are left over at the right and bottom edges.
    const Case cases[] = {
        {"baseline 4:2:0", 3, 64, 48, {}},
        {"4:2:2", 3, 61, 37, {.h = 2, .v = 1}},
        {"4:4:4", 3, 33, 17, {.h = 1, .v = 1}},
        {"4:4:0", 3, 19, 45, {.h = 1, .v = 2}},
        {"progressive", 3, 70, 51, {.progressive = true}},
        {"progressive 4:4:4", 3, 23, 29, {.h = 1, .v = 1, .progressive = true}},
        {"restart markers", 3, 77, 93, {.restart_rows = 1}},
        {"arithmetic", 3, 40, 40, {.arithmetic = true}},
        {"one pixel", 3, 1, 1, {}},
        {"one row", 3, 257, 1, {}},
        {"grey", 1, 45, 31, {}},
        {"grey progressive", 1, 9, 70, {.progressive = true}},
        {"CMYK", 4, 30, 22, {.h = 1, .v = 1}},
        {"YCCK", 4, 31, 21, {.ycck = true}},
        {"low quality", 3, 50, 50, {.quality = 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_as_opencv(encode_jpeg(samples(c.width, c.height, c.channels), c.form));
    }
    // And OpenCV's own encoder's files.
    cv::Mat bgr = samples(101, 67, 3);
    for (const std::vector<int>& params : {std::vector<int>{},
                                           {cv::IMWRITE_JPEG_PROGRESSIVE, 1},
                                           {cv::IMWRITE_JPEG_OPTIMIZE, 1},
                                           {cv::IMWRITE_JPEG_RST_INTERVAL, 3},
                                           {cv::IMWRITE_JPEG_QUALITY, 100}}) {
        Bytes bytes;
        ASSERT_TRUE(cv::imencode(".jpg", bgr, bytes, params));
        // The trace shows the identifier of the setting, or -1 for OpenCV's defaults.
        SCOPED_TRACE(params.empty() ? -1 : params[0]);
        expect_as_opencv(bytes);
    }
}

// A file of one scan is read in bands of rows, each by a decoder of its own that passes over the
// rows above it; the samples, and the failure of a damaged file, are the same for any number.
TEST(JpegDecoding, BandsGiveTheSamplesAndFailuresOfOneDecoder) {
    struct Case {
        const char* name;
        int channels, width, height;
        JpegForm form;
    };
    // No case is progressive, since such a file has several scans and the bands are for files of
    // one.
    const Case cases[] = {
        {"4:2:0", 3, 67, 141, {}},
        {"4:2:2", 3, 50, 97, {.h = 2, .v = 1}},
        {"4:4:0", 3, 31, 90, {.h = 1, .v = 2}},
        {"4:4:4", 3, 45, 77, {.h = 1, .v = 1}},
        {"restart markers", 3, 64, 128, {.restart_rows = 2}},
        {"a restart every row", 3, 61, 145, {.restart_rows = 1}},
        {"restarts, 4:2:2", 3, 70, 59, {.h = 2, .v = 1, .restart_rows = 1}},
        {"restarts, 4:4:0", 3, 22, 87, {.h = 1, .v = 2, .restart_rows = 3}},
        {"restarts, 4:4:4", 3, 35, 50, {.h = 1, .v = 1, .restart_rows = 1}},
        {"restarts, grey", 1, 19, 75, {.restart_rows = 1}},
        {"restarts, CMYK", 4, 26, 41, {.h = 1, .v = 1, .restart_rows = 1}},
        {"restarts, arithmetic", 3, 40, 99, {.arithmetic = true, .restart_rows = 1}},
        {"arithmetic", 3, 40, 99, {.arithmetic = true}},
        {"grey", 1, 33, 70, {}},
        {"CMYK", 4, 30, 66, {.h = 1, .v = 1}},
        {"YCCK", 4, 29, 83, {.ycck = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encode_jpeg(samples(c.width, c.height, c.channels), c.form);
        const cv::Mat expected = opencv_rgb(bytes);
        // The first three quarters of the file: the header is whole, but the coded data for the
        // lowest rows is gone, so the failure must be found whichever band meets it.
        const Bytes damaged(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 3 / 4));
        // The tallest case has 145 rows, at most 19 rows of blocks, so 64 asks for more workers
        // than there are rows of blocks to share out.
        for (const int workers : {1, 2, 3, 5, 8, 64}) {
            SCOPED_TRACE(workers);
            const RgbImage ours = decode_jpeg(bytes, kMaxImagePixels, workers, 1);
            ASSERT_EQ(ours.mat().size(), expected.size());
            EXPECT_EQ(cv::norm(ours.mat(), expected, cv::NORM_INF), 0.0);
            try {
                decode_jpeg(damaged, kMaxImagePixels, workers, 1);
                // Reached only if the cut file was decoded without an exception.
                ADD_FAILURE() << "a cut file was read";
            } catch (const ImageDecodeError& e) {
                EXPECT_STREQ(e.what(), "the JPEG file ends before its last row");
            }
        }
    }
}

// A file made of some of a JPEG's restart intervals holds just their rows: where no smoothing
// crosses the rows of blocks (4:4:4), they are the same rows as in the whole image.
TEST(JpegDecoding, ARunOfRestartIntervalsIsAFileOfItsRows) {
    const Bytes bytes = encode_jpeg(samples(37, 75, 3), {.h = 1, .v = 1, .restart_rows = 1});
    const std::optional<RestartLayout> layout = find_restart_layout(bytes);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->begins.size(), 10u);  // one interval to each row of 8 x 8 blocks
    const cv::Mat whole = opencv_rgb(bytes);
    struct Case {
        std::size_t first, last;
    };
    // `last` is one past the end: {2, 5} is intervals 2, 3 and 4, which hold rows 16 to 39.
    for (const Case c : {Case{0, 3}, Case{2, 5}, Case{9, 10}, Case{4, 10}}) {
        SCOPED_TRACE(c.first);
        const int top = static_cast<int>(c.first) * 8;
        // The last interval is short: 75 rows are nine full rows of blocks and 3 rows more, so {9,
        // 10} covers rows 72 to 74.
        const int bottom = std::min(75, static_cast<int>(c.last) * 8);
        // The last argument is the height of the band alone, which the decoded image must then
        // have.
        const Bytes band = restart_band_file(bytes, *layout, c.first, c.last,
                                             static_cast<std::uint16_t>(bottom - top));
        const RgbImage rows = decode_jpeg(band, kMaxImagePixels, 1);
        ASSERT_EQ(rows.rows(), bottom - top);
        EXPECT_EQ(cv::norm(rows.mat(), whole.rowRange(top, bottom), cv::NORM_INF), 0.0);
    }
    EXPECT_FALSE(find_restart_layout(encode_jpeg(samples(37, 75, 3))));
}

// A JPEG with `app1` (a marker's contents after its length) inserted after the start marker.
Bytes with_app1(const Bytes& jpeg, const Bytes& app1) {
    // A marker's length field counts its own two bytes but not the marker, and is stored high byte
    // first: contents of 28 bytes give 30, written 0x00 0x1e. `app1` can hold at most 65533 bytes
    // for the length to fit.
    const std::size_t length = app1.size() + 2;
    Bytes out(6 + app1.size() + jpeg.size() - 2);
    const std::uint8_t head[] = {0xff,
                                 0xd8,
                                 0xff,
                                 0xe1,
                                 static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length & 0xff)};
    auto at = std::copy(std::begin(head), std::end(head), out.begin());
    at = std::copy(app1.begin(), app1.end(), at);
    // The copy skips the JPEG's own start marker, which `head` has already written.
    std::copy(jpeg.begin() + 2, jpeg.end(), at);
    return out;
}

// An EXIF segment of one directory at `first` holding `entries` (tag, type, count, value).
Bytes exif(bool little, std::uint32_t first,
           const std::vector<std::array<std::uint32_t, 4>>& entries, std::size_t padding = 0) {
    Bytes t = {'E', 'x', 'i', 'f', 0, 0};
    // Appends the low `bytes` bytes of `v` in the chosen order: 42 in two bytes is 2a 00 when
    // little-endian and 00 2a when big-endian.
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = little ? 8 * i : 8 * (bytes - 1 - i);
            t.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    t.push_back(little ? 'I' : 'M');
    t.push_back(little ? 'I' : 'M');
    put(42, 2);
    // `first` counts from the byte order mark, not from the "Exif" name, hence the 6 added in the
    // loop below. The fixed part takes 8 bytes, so 8 needs no filling and 20 adds 12 zeros.
    put(first, 4);
    while (t.size() < 6 + first) t.push_back(0);
    put(static_cast<std::uint32_t>(entries.size()), 2);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
        // In big-endian order a short written as four bytes would land in the last two bytes of
        // the field, where a reader of shorts doesn't look.
        if (e[1] == 3 && e[2] == 1) {
            put(e[3], 2);  // a short value sits at the start of the value field
            put(0, 2);
        } else {
            put(e[3], 4);
        }
    }
    // Room after the entries for values stored by offset. With two entries the directory ends at
    // offset 34, and 20 bytes of padding carry the segment to 54, so a 6-byte text at offset 40
    // lies inside it and one at 4000 doesn't.
    t.resize(t.size() + padding, 0);
    return t;
}

TEST(JpegDecoding, ExifOrientationIsAppliedAsOpenCvAppliesIt) {
    // Width and height differ, so an orientation that swaps them shows in the size as well as in
    // the samples.
    const Bytes plain = encode_jpeg(samples(24, 10, 3), {.h = 1, .v = 1});
    std::vector<std::pair<std::string, Bytes>> cases;
    // EXIF defines orientations 1 to 8; 0 and 9 test the values just outside.
    for (std::uint32_t o = 0; o <= 9; ++o) {
        cases.push_back({"big-endian " + std::to_string(o), exif(false, 8, {{0x112, 3, 1, o}})});
        cases.push_back({"little-endian " + std::to_string(o), exif(true, 8, {{0x112, 3, 1, o}})});
    }
    cases.push_back({"directory further on", exif(true, 20, {{0x112, 3, 1, 6}})});
    cases.push_back({"after other tags", exif(false, 8, {{0x100, 4, 1, 24}, {0x112, 3, 1, 5}})});
    cases.push_back({"the first of two", exif(true, 8, {{0x112, 3, 1, 3}, {0x112, 3, 1, 6}})});
    cases.push_back({"after a text inside the segment",
                     exif(true, 8, {{0x10f, 2, 6, 40}, {0x112, 3, 1, 8}}, 20)});
    cases.push_back({"after a text beyond the segment",
                     exif(true, 8, {{0x10f, 2, 6, 4000}, {0x112, 3, 1, 8}}, 20)});
    cases.push_back({"before a text beyond the segment",
                     exif(true, 8, {{0x112, 3, 1, 7}, {0x10f, 2, 6, 4000}}, 20)});
    cases.push_back({"after a fraction beyond the segment",
                     exif(false, 8, {{0x11a, 5, 1, 4000}, {0x112, 3, 1, 2}}, 8)});
    cases.push_back({"the directory cut short", exif(false, 8, {{0x112, 3, 1, 4}}, 0)});
    Bytes cut = exif(false, 8, {{0x112, 3, 1, 4}});
    // An entry is 12 bytes, so this removes the value field and the last two bytes of the count.
    cut.resize(cut.size() - 6);
    cases.push_back({"the orientation cut off", cut});
    Bytes named = exif(false, 8, {{0x112, 3, 1, 6}});
    named[0] = 'X';
    cases.push_back({"a segment of another name", named});
    Bytes mixed = exif(false, 8, {{0x112, 3, 1, 6}});
    mixed[6] = 'I';  // neither byte order: read big-endian
    cases.push_back({"bytes of no order", mixed});
    for (const auto& [name, app1] : cases) {
        SCOPED_TRACE(name);
        expect_as_opencv(with_app1(plain, app1));
    }
    // Only the first APP1 segment is looked at.
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's'};
    // Each call inserts directly after the start marker, so the segment added last comes first in
    // the file: `xmp`, then the EXIF one.
    expect_as_opencv(with_app1(with_app1(plain, exif(false, 8, {{0x112, 3, 1, 6}})), xmp));
}

// `size` must not be larger than the file.
Bytes cut(const Bytes& b, std::size_t size) {
    return Bytes(b.begin(), b.begin() + size);
}

// Index of the first start-of-scan marker, or 0 if there is none; the search begins after the
// start marker, so 0 can't be a real position.
std::size_t start_of_scan(const Bytes& b) {
    for (std::size_t i = 2; i + 1 < b.size(); ++i) {
        if (b[i] == 0xff && b[i + 1] == 0xda) return i;
    }
    return 0;
}

// The 8 x 8 JPEG's header made to declare `width` x `height`.
Bytes declaring(const Bytes& b, int width, int height) {
    Bytes out = b;
    // After the two marker bytes come the length (2 bytes), the precision (1), the height (2) and
    // the width (2), high byte first: 16000 is written 0x3e 0x80. Only a baseline frame, 0xc0, is
    // found; for others the result is empty.
    for (std::size_t i = 2; i + 8 < out.size(); ++i) {
        if (out[i] == 0xff && out[i + 1] == 0xc0) {
            out[i + 5] = static_cast<std::uint8_t>(height >> 8);
            out[i + 6] = static_cast<std::uint8_t>(height);
            out[i + 7] = static_cast<std::uint8_t>(width >> 8);
            out[i + 8] = static_cast<std::uint8_t>(width);
            return out;
        }
    }
    return {};
}

TEST(JpegDecoding, CutAndDamagedFilesAreRefusedWithTheirReason) {
    const Bytes whole = encode_jpeg(samples(96, 64, 3));
    const Bytes progressive = encode_jpeg(samples(96, 64, 3), {.progressive = true});
    const std::size_t sos = start_of_scan(whole);
    ASSERT_GT(sos, 0u);
    // The scan header's length counts its own two bytes but not the marker, so this is the index
    // of the first coded byte.
    const std::size_t scan_data = sos + 2 + (whole[sos + 2] << 8 | whole[sos + 3]);
    Bytes zero_tail = whole;  // as a file still being copied may read
    // The file keeps its full size but loses its end marker, so the reason expected differs from
    // that of a file cut at the same place.
    std::fill(zero_tail.begin() + static_cast<long>(whole.size() / 2), zero_tail.end(), 0);
    Bytes extraneous = whole;  // bytes before the marker that starts the scan
    const Bytes junk = {0x12, 0x34};
    // libjpeg by itself only warns of such bytes and skips them; here the file must be refused.
    extraneous.insert(extraneous.begin() + static_cast<long>(sos), junk.begin(), junk.end());
    Bytes bad_code = whole;
    // 0xfe is mostly one bits, as the longest Huffman codes are, and unlike 0xff it doesn't begin
    // a marker.
    for (std::size_t i = scan_data + 10; i < scan_data + 30; ++i) bad_code[i] = 0xfe;
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    const std::string ends = "the JPEG file ends before its last row";
    // Losing just the two bytes of the end marker is enough for a refusal. The 16000 x 16000 case
    // declares 256 million pixels over the coded data of an 8 x 8 picture, and must fail for its
    // missing rows rather than its size.
    const Case cases[] = {
        {"half", cut(whole, whole.size() / 2), ends},
        {"progressive, half", cut(progressive, progressive.size() / 2), ends},
        {"a few bytes short", cut(whole, whole.size() - 5), ends},
        {"no end marker", cut(whole, whole.size() - 2), ends},
        {"header only", cut(whole, scan_data), ends},
        {"cut inside the header", cut(whole, sos - 10), "the JPEG file ends inside its header"},
        {"16000 x 16000 declared", declaring(encode_jpeg(samples(8, 8, 3)), 16000, 16000), ends},
        {"zeros for its second half", zero_tail, "the JPEG file ends before its end marker"},
        {"extraneous bytes", extraneous, "the JPEG data is damaged"},
        {"bad codes", bad_code, "the JPEG data is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Catches a helper that found no frame header to change and returned nothing.
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(error_of(c.bytes), c.error);
    }
}

// The frame marker (and sample precision) of a JPEG changed: libjpeg refuses these at the
// frame header, before it reads any coded data.
Bytes with_frame(const Bytes& b, std::uint8_t marker, std::uint8_t precision) {
    // Only these two bytes change; the tables and coded data stay those of the 8-bit baseline
    // file. Without a baseline frame the result is empty.
    Bytes out = b;
    for (std::size_t i = 2; i + 4 < out.size(); ++i) {
        if (out[i] == 0xff && out[i + 1] == 0xc0) {
            out[i + 1] = marker;
            out[i + 4] = precision;
            return out;
        }
    }
    return {};
}

TEST(JpegDecoding, KindsNotReadAreNamed) {
    const Bytes plain = encode_jpeg(samples(16, 16, 3));
    struct Case {
        std::uint8_t marker, precision;
        std::string error;
    };
    // Marker 0xc1 also allows 8-bit samples, so in the first case it is the precision of 12 that
    // must be refused.
    const Case cases[] = {
        {0xc1, 12, "JPEG files of 12-bit samples are not supported (only 8-bit)"},
        {0xc3, 8, "lossless JPEG files are not supported"},
        {0xc5, 8, "hierarchical JPEG files are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(error_of(with_frame(plain, c.marker, c.precision)), c.error);
    }
}

}  // namespace
}  // namespace lumarix
