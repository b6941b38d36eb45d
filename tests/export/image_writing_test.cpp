/*
 * Writes images through write_image and save_img, then reads the files back to check the encoder
 * used, the pixel depth and the pixels. Round trips go through decode_image_file, while OpenCV's
 * own reader shows the stored depth. The console stream passed to write_image receives the note
 * about falling back from 16 to 8 bits, so an empty stream means that no fallback was reported.
 * The failure tests check that a write which cannot finish throws, keeps the earlier file and
 * leaves nothing else in the folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/bit_depth.hpp"
#include "export/encode_limits.hpp"
#include "export/formats.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "output/file_write_error.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

namespace fs = std::filesystem;
using test::folder_entries;
using test::noise_image;
using test::pattern_image;
using test::read_bytes;
using test::SmallFileSystem;
using test::TempFolder;

// The size is compared first so that short data is not read past its end. The cast matters where
// char is signed: there '\x89' is -119 and would not equal the byte 137.
bool starts_with(const std::vector<std::uint8_t>& bytes, std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// What each encoder's data starts with (TGA has no signature: its image type byte is checked).
bool holds_type(const std::vector<std::uint8_t>& bytes, FileType type) {
    switch (type) {
        case FileType::PNG:
            return starts_with(bytes, "\x89PNG\r\n\x1a\n");
        case FileType::JPEG:
            return starts_with(bytes, "\xff\xd8\xff");
        case FileType::TIFF:
            // Little-endian files start with "II*". The big-endian mark is cut to "MM" because a
            // zero byte follows it, which would end the string literal.
            return starts_with(bytes, "II*") || starts_with(bytes, "MM");
        case FileType::BMP:
            return starts_with(bytes, "BM");
        case FileType::TGA:
            // Type 2 is uncompressed true colour and 10 its run-length form. The size check asks
            // for something beyond the 18-byte header.
            return bytes.size() > 18 && (bytes[2] == 2 || bytes[2] == 10);
    }
    return false;
}

// The 16-bit R,G,B pixels of a file, read without any reduction.
cv::Mat read_16bit(const fs::path& path) {
    const cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
    cv::Mat rgb;
    // imread returns an empty matrix for a file it cannot read, and cvtColor would throw on one.
    // The empty result fails the caller's check of the type instead.
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// The parameter is the key that format_at looks up. JPEG is not among the values, since its pixels
// do not come back exactly.
class LosslessRoundTrip : public ::testing::TestWithParam<std::string_view> {};

TEST_P(LosslessRoundTrip, EightBitPixelsComeBackExactly) {
    TempFolder folder;
    const FormatRecord& record = format_at(GetParam());
    const fs::path path = folder.path() / (std::string("out") + std::string(record.ext));
    const RgbImage image = pattern_image(37, 23);
    std::ostringstream console;
    write_image(image, path, record, false, 95, console);
    EXPECT_TRUE(holds_type(read_bytes(path), record.type));
    EXPECT_TRUE(decode_image_file(path) == image);
    EXPECT_EQ(console.str(), "");
}

// The first three characters of the key become the test's name, so they must be letters or digits
// and differ between the formats listed.
INSTANTIATE_TEST_SUITE_P(Formats, LosslessRoundTrip,
                         ::testing::Values(kFormatPng, kFormatTiff, kFormatTga, kFormatBmp),
                         [](const auto& info) { return std::string(info.param.substr(0, 3)); });

class SixteenBit : public ::testing::TestWithParam<std::string_view> {};

TEST_P(SixteenBit, FileHoldsEachValueTimes257) {
    TempFolder folder;
    const FormatRecord& record = format_at(GetParam());
    const fs::path path = folder.path() / (std::string("deep") + std::string(record.ext));
    const RgbImage image = pattern_image(31, 17);
    std::ostringstream console;
    write_image(image, path, record, true, 95, console);
    EXPECT_EQ(console.str(), "");
    const cv::Mat deep = read_16bit(path);
    ASSERT_EQ(deep.type(), CV_16UC3);
    // Type and size are asserted before the loop, which reads the matrix through raw row pointers.
    ASSERT_EQ(deep.size(), image.mat().size());
    int wrong = 0;
    for (int y = 0; y < image.rows(); ++y) {
        for (int x = 0; x < image.cols() * 3; ++x) {
            // Multiplying by 257 repeats the byte in both halves: 18 (0x12) becomes 4626 (0x1212)
            // and 255 becomes 65535. Mismatches are counted so that a failure gives one line and
            // not one for each sample.
            wrong += deep.ptr<std::uint16_t>(y)[x] != image.row(y)[x] * 257;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Our own decoder reduces it back to the 8-bit values.
    EXPECT_TRUE(decode_image_file(path) == image);
}

INSTANTIATE_TEST_SUITE_P(Formats, SixteenBit, ::testing::Values(kFormatPng, kFormatTiff),
                         [](const auto& info) { return std::string(info.param.substr(0, 3)); });

TEST(ImageWriting, SixteenBitsForAnEightBitFormatWritesEightBits) {
    TempFolder folder;
    const fs::path path = folder.path() / "plain.bmp";
    const RgbImage image = pattern_image(8, 8);
    std::ostringstream console;
    write_image(image, path, format_at(kFormatBmp), true, 95, console);
    // IMREAD_UNCHANGED reports the depth stored in the file; the default reading mode would reduce
    // it to 8 bits and hide a mistake.
    EXPECT_EQ(cv::imread(path.string(), cv::IMREAD_UNCHANGED).depth(), CV_8U);
    EXPECT_TRUE(decode_image_file(path) == image);
}

TEST(ImageWriting, TheRecordChoosesTheEncoderNotTheName) {
    TempFolder folder;
    const fs::path path = folder.path() / "photo.png";
    save_img(pattern_image(40, 30), path, format_at(kFormatJpeg), 90);
    const auto bytes = read_bytes(path);
    EXPECT_TRUE(holds_type(bytes, FileType::JPEG));
    EXPECT_FALSE(holds_type(bytes, FileType::PNG));
    EXPECT_EQ(decode_image_file(path).cols(), 40);
    for (const FormatEntry& entry : FORMATS) {
        const fs::path other = folder.path() / "named.jpg";
        // The same name is written again for each format, so this also shows that an existing file
        // is replaced by data of another kind.
        save_img(pattern_image(9, 9), other, entry.record, 90);
        EXPECT_TRUE(holds_type(read_bytes(other), entry.record.type)) << entry.key;
    }
}

TEST(ImageWriting, JpegQualityIsTruncatedToAWholeNumber) {
    const RgbImage image = noise_image(64, 64);
    const auto at87 = encode_8bit(image, FileType::JPEG, 87);
    EXPECT_EQ(encode_8bit(image, FileType::JPEG, 87.6), at87);
    EXPECT_EQ(encode_8bit(image, FileType::JPEG, 87.99), at87);
    EXPECT_NE(encode_8bit(image, FileType::JPEG, 88), at87);
    EXPECT_GT(encode_8bit(image, FileType::JPEG, 100).size(),
              encode_8bit(image, FileType::JPEG, 10).size());
    // The range applies to the whole number: 100.5 counts as 100, while 9.99 and 101 fall outside
    // 10 to 100. NaN has to be refused before conversion, because it has no integer value.
    EXPECT_EQ(encode_8bit(image, FileType::JPEG, 100.5), encode_8bit(image, FileType::JPEG, 100));
    for (double bad : {9.99, 101.0, -1.0, 1000.0, std::nan("")}) {
        EXPECT_THROW(encode_8bit(image, FileType::JPEG, bad), std::invalid_argument) << bad;
    }
}

TEST(ImageWriting, JpegUsesOptimisedHuffmanTables) {
    // Optimised tables are computed for the image, so its data is smaller than with the
    // standard tables at the same quality.
    const RgbImage image = noise_image(96, 96, 3);
    cv::Mat bgr;
    cv::cvtColor(image.mat(), bgr, cv::COLOR_RGB2BGR);
    std::vector<std::uint8_t> standard;
    // No optimising option is given, so OpenCV uses the standard tables. Both encodings are at
    // quality 80, which leaves the tables to account for the difference.
    cv::imencode(".jpg", bgr, standard, {cv::IMWRITE_JPEG_QUALITY, 80});
    EXPECT_LT(encode_8bit(image, FileType::JPEG, 80).size(), standard.size());
}

TEST(ImageWriting, AnEmptyImageIsAnError) {
    TempFolder folder;
    EXPECT_THROW(save_img(RgbImage(), folder.path() / "x.png", format_at(kFormatPng), 95),
                 EncodeError);
    EXPECT_TRUE(folder_entries(folder.path()).empty());
}

// Every encoder has a longest side; an image over it is refused before anything is encoded or
// written, with the limit in the message, and the longest side itself is written whole.
TEST(ImageWriting, EachFormatsSizeLimitIsNamedAndNothingIsWritten) {
    TempFolder folder;
    struct Case {
        std::string_view format;
        int width, height;
        bool want_16bit;
        const char* limit;
    };
    // Each image is over the limit on one side only and small in total, so neither memory nor
    // pixel count can be the cause. The case asking for 16 bits makes sure that a size error is
    // not taken for a failed 16-bit encoding and tried again in 8 bits.
    const Case cases[] = {
        {kFormatTga, 65'536, 1, false, "TGA images can be at most 65535 pixels wide and high"},
        {kFormatTga, 2, 70'000, false, "at most 65535"},
        {kFormatJpeg, 65'501, 1, false, "JPEG images can be at most 65500 pixels"},
        {kFormatPng, 1, 1'000'001, false, "PNG images can be at most 1000000 pixels"},
        {kFormatPng, 1'000'001, 1, true, "PNG images can be at most 1000000 pixels"},
    };
    for (const Case& c : cases) {
        const RgbImage image = pattern_image(c.width, c.height);
        const fs::path path = folder.path() / "too-large";
        std::ostringstream console;
        try {
            write_image(image, path, format_at(c.format), c.want_16bit, 90, console);
            ADD_FAILURE() << c.format << " " << c.width << " x " << c.height << ": no error";
        } catch (const EncodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.limit), std::string::npos) << e.what();
        }
        EXPECT_EQ(console.str(), "") << c.format;  // no 16-bit fallback for a size
        EXPECT_TRUE(folder_entries(folder.path()).empty()) << c.format;
    }
    const RgbImage widest_tga = pattern_image(65'535, 2);
    save_img(widest_tga, folder.path() / "wide.tga", format_at(kFormatTga), 90);
    EXPECT_TRUE(decode_image_file(folder.path() / "wide.tga") == widest_tga);
    save_img(pattern_image(65'500, 1), folder.path() / "wide.jpg", format_at(kFormatJpeg), 90);
    // Only the width is compared because JPEG changes the pixels; the TGA above is lossless and is
    // compared whole.
    EXPECT_EQ(decode_image_file(folder.path() / "wide.jpg").cols(), 65'500);
}

TEST(ImageWriting, BmpFilesStayUnderTwoGibibytes) {
    // The check takes plain numbers, so no image of this size has to be built. At three bytes a
    // pixel, 16384 x 16384 needs 805,306,368 bytes, but 30,000 x 30,000 needs 2,700,000,000, more
    // than 2 GiB (2,147,483,648).
    EXPECT_NO_THROW(check_encodable_size(FileType::BMP, 8, 16384, 16384));
    try {
        check_encodable_size(FileType::BMP, 8, 30'000, 30'000);
        ADD_FAILURE() << "no error";
    } catch (const EncodeError& e) {
        EXPECT_NE(std::string(e.what()).find("smaller than 2 GiB"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(check_encodable_size(FileType::TIFF, 16, 30'000, 30'000));
}

// A file system with room for the 8-bit PNG of a noisy image but not for its 16-bit PNG: the
// 16-bit file cannot be written, which 8 bits would not mend, so there is no fallback.
TEST(ImageWriting, ASixteenBitPngThatCannotBeWrittenIsAWriteFailure) {
    const RgbImage image = noise_image(96, 96, 5);
    const std::size_t small = encode_8bit(image, FileType::PNG, 95).size();
    const std::size_t deep = encode_16bit(to_16bit(image), FileType::PNG).size();
    // The gap puts the midpoint used below at least 8 KiB away from both sizes, which leaves room
    // for the small old file beside the 8-bit data.
    ASSERT_GT(deep, small + 16 * 1024);
    SmallFileSystem fs_small((small + deep) / 2);
    if (!fs_small.mounted()) GTEST_SKIP() << fs_small.error();
    const fs::path path = fs_small.path() / "result.png";
    save_img(pattern_image(4, 4), path, format_at(kFormatPng), 95);
    const auto before = read_bytes(path);
    std::ostringstream console;
    try {
        write_image(image, path, format_at(kFormatPng), true, 95, console);
        ADD_FAILURE() << "no error";
    } catch (const FileWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(read_bytes(path), before);
    // The old file must be the sole entry, so a partly written temporary file left behind would
    // show up here.
    EXPECT_EQ(folder_entries(fs_small.path()), std::vector<std::string>{"result.png"});
}

// Under a memory limit in which the 16-bit PNG runs out of memory and the 8-bit one fits (once
// the 16-bit copy is given back), the write falls back to 8 bits and says why.
TEST(ImageWriting, ASixteenBitPngThatCannotBeEncodedFallsBackToEightBits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "a sanitizer's allocator keeps freed memory, which the limit leaves no room for";
#endif
    TempFolder folder;
    const fs::path path = folder.path() / "result.png";
    const RgbImage image = noise_image(2000, 1500, 3);
    const std::size_t room = test::png_fallback_room(image);
    // The limit applies to a whole process, so the write runs in a child and the tests after this
    // one keep their memory. The returned string comes back as the child's report.
    const test::ChildResult child = test::run_in_child([&]() -> std::string {
        if (!test::limit_data_memory(room)) return "no limit";
        std::ostringstream console;
        try {
            write_image(image, path, format_at(kFormatPng), true, 95, console, 1);
        } catch (const std::exception& e) {
            return std::string("failed: ") + e.what();
        }
        return console.str();
    });
    ASSERT_TRUE(child.exited_with(0)) << child.status;
    // Comparing the whole text also catches the other outcomes, since "no limit" and "failed: ..."
    // arrive through the same report.
    EXPECT_EQ(child.report, "⚠️ PNG 16-bit fallback to 8-bit: std::bad_alloc\n");
    EXPECT_EQ(cv::imread(path.string(), cv::IMREAD_UNCHANGED).depth(), CV_8U);
    // The parent reads the file without the memory limit and checks that the fallback kept the
    // pixels.
    EXPECT_TRUE(decode_image_file(path) == image);
    EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"result.png"});
}

TEST(ImageWriting, AFailedWriteOfEveryFormatKeepsTheOldFile) {
    SmallFileSystem fs_small(48 * 1024);
    if (!fs_small.mounted()) GTEST_SKIP() << fs_small.error();
    // The raw pixels take 200 * 200 * 3 = 120,000 bytes and noise hardly compresses, so the
    // encoded file does not fit in 48 KiB, while the 4 x 4 image does.
    const RgbImage big = noise_image(200, 200, 9);
    for (const FormatEntry& entry : FORMATS) {
        const fs::path path = fs_small.path() / "kept";
        save_img(pattern_image(4, 4), path, entry.record, 95);
        const auto before = read_bytes(path);
        std::ostringstream console;
        try {
            // Formats that can hold 16 bits are asked for them, and quality 100 keeps the JPEG
            // large.
            write_image(big, path, entry.record, entry.record.supports_16bit, 100, console);
            ADD_FAILURE() << entry.key << ": no error";
        } catch (const FileWriteError& e) {
            EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(read_bytes(path), before) << entry.key;
        // The file system is shared by all rounds, so leftovers from one format would also take
        // space from the next.
        EXPECT_EQ(folder_entries(fs_small.path()), std::vector<std::string>{"kept"}) << entry.key;
    }
}

}  // namespace
}  // namespace lumarix
