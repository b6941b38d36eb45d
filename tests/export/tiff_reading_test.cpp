// Our TIFF reader against OpenCV's reading of the same files, sample for sample.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/decode_error.hpp"
#include "export/image_decoding.hpp"
#include "export/tiff_alpha.hpp"
#include "export/tiff_decoder.hpp"
#include "tests/export/tiff_fixture.hpp"

namespace lumarix {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TiffKind;

// Today's reading through OpenCV: of a copy whose unassociated alpha is marked associated.
cv::Mat opencv_rgb(Bytes bytes) {
    // `bytes` is taken by value, so the caller's file keeps its alpha marking for our own reader.
    mark_alpha_as_associated(bytes);
    const cv::Mat bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
    cv::Mat rgb;
    // imdecode returns an empty Mat for a file it can't read, and cvtColor would throw on that.
    // The empty result is passed on, and the damaged-file test takes it as a refusal.
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// Size and type are compared first because cv::norm throws when they differ. NORM_INF is the
// largest absolute difference, so 0 means that every sample is equal.
bool same_samples(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The initialisers follow the field order of TiffKind: grey, bits, extra, compression, predictor,
// width, height, rows per strip, tile, pages, orientation. Each pairing of colour and depth gives
// 12 kinds in strips, and R,G,B adds 2 in tiles: 4 * 12 + 2 * 2 = 52.
std::vector<TiffKind> kinds_of_file() {
    std::vector<TiffKind> kinds;
    for (const bool grey : {false, true}) {
        for (const int bits : {8, 16}) {
            for (const int extra : {0, 1, 2}) {
                kinds.push_back({grey, bits, extra});
            }
            for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW,
                                          COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS}) {
                kinds.push_back({grey, bits, -1, compression});
                const bool predicts =
                    compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE;
                if (predicts) kinds.push_back({grey, bits, -1, compression, 2});
            }
            // The extremes of strip layout: a single pixel, one strip holding all 29 rows, then 29
            // strips of one row.
            kinds.push_back({grey, bits, -1, 8, 1, 1, 1, 1});
            kinds.push_back({grey, bits, -1, 8, 1, 37, 29, 29});
            kinds.push_back({grey, bits, -1, 8, 1, 37, 29, 1});
            if (!grey) {  // grey tiles are left to OpenCV
                // Neither size is a multiple of 16, so both have partly filled edge tiles: 3 x 2
                // tiles here, 3 x 3 below, where the bottom ones hold a single image row. The 0
                // for rows per strip is not used with tiles.
                kinds.push_back({grey, bits, -1, 8, 2, 37, 29, 0, 16});
                kinds.push_back({grey, bits, 2, 5, 1, 40, 33, 0, 16});
            }
        }
    }
    return kinds;
}

class TiffReading : public ::testing::TestWithParam<TiffKind> {};

TEST_P(TiffReading, GivesOpenCvsSamples) {
    const Bytes bytes = test::make_tiff(GetParam());
    const cv::Mat expected = opencv_rgb(bytes);
    ASSERT_FALSE(expected.empty());
    for (const int workers : {1, 4}) {
        EXPECT_TRUE(same_samples(decode_image_bytes(bytes, {}, workers).mat(), expected));
    }
    // decode_image_bytes also succeeds on kinds that decode_tiff declines, so only this direct
    // call shows that our reader took the file.
    const std::optional<RgbImage> ours = decode_tiff(bytes, 3);
    ASSERT_TRUE(ours);
    EXPECT_TRUE(same_samples(ours->mat(), expected));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffReading, ::testing::ValuesIn(kinds_of_file()),
                         [](const auto& info) { return info.param.name(); });

// Every 16-bit value, in colour and in grey, comes to 8 bits as OpenCV brings it.
TEST(TiffReading, EverySixteenBitValueIsReducedAsOpenCvReducesIt) {
    // All 65536 values must occur. Grey has 256 * 256 = 65536 samples; colour has 256 * 86 * 3 =
    // 66048, where 85 rows would give only 65280.
    for (const bool grey : {false, true}) {
        const Bytes bytes =
            test::make_tiff({grey, 16, -1, 8, 1, 256, grey ? 256 : 86, 16}, 1, true);
        const std::optional<RgbImage> ours = decode_tiff(bytes, 2);
        ASSERT_TRUE(ours);
        EXPECT_TRUE(same_samples(ours->mat(), opencv_rgb(bytes))) << (grey ? "grey" : "colour");
    }
}

// decode_tiff must decline each of these with nullopt, not an exception, while decode_image_bytes
// still returns OpenCV's samples. JPEG's loss doesn't matter, as two readings of one file are
// compared, not the samples it was made from.
TEST(TiffReading, KindsLeftToOpenCvAreStillReadAsBefore) {
    const TiffKind left[] = {
        {false, 8, -1, 8, 1, 13, 11, 4, 0, 1, ORIENTATION_BOTRIGHT},
        {false, 8, -1, COMPRESSION_JPEG, 1, 16, 16, 16},
        {true, 8, -1, 8, 2, 37, 29, 0, 16},
        {true, 16, 2, 5, 1, 40, 33, 0, 16},
    };
    for (const TiffKind& kind : left) {
        SCOPED_TRACE(kind.name());
        const Bytes bytes = test::make_tiff(kind);
        EXPECT_FALSE(decode_tiff(bytes, 2));
        EXPECT_TRUE(same_samples(decode_image_bytes(bytes).mat(), opencv_rgb(bytes)));
    }
}

TEST(TiffReading, AFileOfSeveralPagesIsReadFromItsFirstWithANote) {
    // The three pages hold different random samples, so reading another page than the first would
    // show in the comparison.
    const Bytes bytes = test::make_tiff({false, 8, -1, 8, 1, 13, 11, 4, 0, 3});
    DecodeNotes notes;
    const RgbImage image = decode_image_bytes(bytes, {}, 2, &notes);
    EXPECT_TRUE(same_samples(image.mat(), opencv_rgb(bytes)));
    EXPECT_EQ(notes.pages, 3);
    EXPECT_EQ(notes.lines(), std::vector<std::string>{"read the first of 3 pages"});

    DecodeNotes single;
    decode_image_bytes(test::make_tiff({}), {}, 2, &single);
    EXPECT_TRUE(single.lines().empty());
}

TEST(TiffReading, FloatingPointSamplesAreRefusedAsAKindNotSupported) {
    const Bytes bytes = test::make_tiff({false, 32, -1, 8});
    try {
        decode_image_bytes(bytes);
        FAIL() << "read";
    } catch (const ImageDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("not supported: TIFF of floating-point samples"),
                  std::string::npos)
            << e.what();
    }
}

TEST(TiffReading, DamagedFilesGetOpenCvsAnswer) {
    // Random samples hardly compress, so the file is well over 200 bytes long (64 * 48 * 3 = 9216
    // bytes of samples) and each cut falls inside it.
    const Bytes good = test::make_tiff({false, 8, -1, 8, 1, 64, 48, 8});
    std::vector<std::pair<std::string, Bytes>> damaged;
    for (const std::size_t cut : {good.size() - 1, good.size() / 2, std::size_t{200}}) {
        damaged.emplace_back("cut at " + std::to_string(cut),
                             Bytes(good.begin(), good.begin() + cut));
    }
    for (const std::size_t at : {std::size_t{20}, good.size() / 3}) {
        Bytes flipped = good;
        flipped[at] ^= 0x5a;
        damaged.emplace_back("byte flipped at " + std::to_string(at), flipped);
    }
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        // Read before the capture starts, so that what OpenCV prints in this call is not counted
        // against decode_image_bytes.
        const cv::Mat expected = opencv_rgb(bytes);
        // Nothing of the libraries' reaches standard error.
        testing::internal::CaptureStderr();
        // Both outcomes are accepted if OpenCV agrees: samples must equal its own, and an
        // ImageDecodeError is right only where it gave no image.
        try {
            const RgbImage read = decode_image_bytes(bytes);
            EXPECT_TRUE(same_samples(read.mat(), expected));
        } catch (const ImageDecodeError&) {
            EXPECT_TRUE(expected.empty());
        }
        // This also ends the capture; GoogleTest allows one at a time, so the next pass could not
        // start its own otherwise.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

}  // namespace
}  // namespace lumarix
