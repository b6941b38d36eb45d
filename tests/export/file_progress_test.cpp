// The progress of decoding and encoding a file: the readers and writers that count reach their
// total without going back, the others leave it at 0, and the samples and bytes are the same
// with or without it. An encoder asked to stop ends between its chunks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "export/chunked_deflate.hpp"
#include "export/decode_limits.hpp"
#include "export/file_progress.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "export/jpeg_decoder.hpp"
#include "support/test_support.hpp"

namespace lumarix {
namespace {

// Runs `work` with a thread that watches `progress` meanwhile; true when neither counter was
// ever seen to go back.
bool never_went_back(FileProgress& progress, const std::function<void()>& work) {
    std::atomic<bool> finished{false};
    bool steady = true;
    std::thread watcher([&] {
        std::int64_t done = 0, total = 0;
        while (!finished.load(std::memory_order_acquire)) {
            const std::int64_t d = progress.parts_done.load(std::memory_order_relaxed);
            const std::int64_t t = progress.parts_total.load(std::memory_order_relaxed);
            if (d < done || t < total) steady = false;
            done = d;
            total = t;
        }
    });
    work();
    finished.store(true, std::memory_order_release);
    watcher.join();
    return steady;
}

// Encoded by OpenCV, whose JPEG writer can write a file of several scans and one of restart
// markers (a marker every row of blocks, 75 blocks of 16 x 16).
std::vector<std::uint8_t> opencv_jpeg(std::vector<int> flags);
std::vector<std::uint8_t> progressive_jpeg() {
    return opencv_jpeg({cv::IMWRITE_JPEG_PROGRESSIVE, 1});
}
std::vector<std::uint8_t> restart_jpeg() {
    return opencv_jpeg({cv::IMWRITE_JPEG_RST_INTERVAL, 75});
}

// 1200 x 1000 of noise: 3.6 MB of filtered rows, four deflate chunks at 8 bits.
const RgbImage& noise() {
    static const RgbImage image = test::noise_image(1200, 1000, 3);
    return image;
}

std::vector<std::uint8_t> opencv_jpeg(std::vector<int> flags) {
    std::vector<std::uint8_t> bytes;
    flags.insert(flags.end(), {cv::IMWRITE_JPEG_QUALITY, 90});
    cv::Mat bgr;
    cv::cvtColor(noise().mat(), bgr, cv::COLOR_RGB2BGR);
    EXPECT_TRUE(cv::imencode(".jpg", bgr, bytes, flags));
    return bytes;
}

cv::Mat noise16() {
    cv::Mat deep;
    noise().mat().convertTo(deep, CV_16UC3, 257.0);
    return deep;
}

TEST(FileProgress, EncodersThatCountReachTheirTotalAndTheBytesStayTheSame) {
    struct Case {
        const char* what;
        std::function<std::vector<std::uint8_t>(FileProgress*)> encode;
        std::int64_t parts;  // 0: the encoder does not count
    };
    const Case cases[] = {
        {"PNG 8-bit",
         [](FileProgress* p) { return encode_8bit(noise(), FileType::PNG, 95, 3, {}, p); },
         static_cast<std::int64_t>(deflate_chunk_count(std::uint64_t{1000} * (3600 + 1)))},
        {"PNG 16-bit",
         [](FileProgress* p) { return encode_16bit(noise16(), FileType::PNG, 3, {}, p); },
         static_cast<std::int64_t>(deflate_chunk_count(std::uint64_t{1000} * (7200 + 1)))},
        // 72 rows of 3600 bytes a strip (256 KiB at most), one row of 7200 at 16 bits.
        {"TIFF 8-bit",
         [](FileProgress* p) { return encode_8bit(noise(), FileType::TIFF, 95, 3, {}, p); }, 14},
        {"TIFF 16-bit",
         [](FileProgress* p) { return encode_16bit(noise16(), FileType::TIFF, 3, {}, p); }, 1000},
        {"JPEG", [](FileProgress* p) { return encode_8bit(noise(), FileType::JPEG, 90, 3, {}, p); },
         1000},
        {"TGA", [](FileProgress* p) { return encode_8bit(noise(), FileType::TGA, 95, 3, {}, p); },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> plain = c.encode(nullptr);
        FileProgress progress;
        std::vector<std::uint8_t> counted;
        EXPECT_TRUE(never_went_back(progress, [&] { counted = c.encode(&progress); }));
        EXPECT_EQ(counted, plain);
        EXPECT_EQ(progress.parts_total.load(), c.parts);
        EXPECT_EQ(progress.parts_done.load(), c.parts);
        if (c.parts > 0) {
            EXPECT_GT(c.parts, 1);
        }
    }
}

TEST(FileProgress, ReadersThatCountReachTheirTotalAndTheSamplesStayTheSame) {
    const std::vector<std::uint8_t> png8 = encode_8bit(noise(), FileType::PNG, 95, 3);
    const std::vector<std::uint8_t> png16 = encode_16bit(noise16(), FileType::PNG, 3);
    const std::vector<std::uint8_t> tiff = encode_8bit(noise(), FileType::TIFF, 95, 3);
    const std::vector<std::uint8_t> tiff16 = encode_16bit(noise16(), FileType::TIFF, 3);
    const std::vector<std::uint8_t> jpeg = encode_8bit(noise(), FileType::JPEG, 90, 3);
    const std::vector<std::uint8_t> progressive = progressive_jpeg();
    const std::vector<std::uint8_t> tga = encode_8bit(noise(), FileType::TGA, 95, 3);
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>& file;
        int workers;
        std::int64_t parts;  // 0: the reader does not count; -1: it counts, as many as it has
    };
    const Case cases[] = {
        {"PNG 8-bit, rows unfiltered as the parts come", png8, 3, 1000},
        {"PNG 8-bit, inflated then unfiltered", png8, 1, 2},
        {"PNG 16-bit", png16, 3, 2},
        {"TIFF, its strips", tiff, 3, -1},
        {"TIFF 16-bit, its strips", tiff16, 3, -1},
        {"JPEG, its rows", jpeg, 3, 1000},
        {"progressive JPEG, its passes", progressive, 3, 1000},
        {"TGA", tga, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageSamples plain = decode_samples_bytes(c.file, {}, c.workers);
        FileProgress progress;
        ImageSamples counted;
        EXPECT_TRUE(never_went_back(progress, [&] {
            counted = decode_samples_bytes(c.file, {}, c.workers, nullptr, &progress);
        }));
        ASSERT_EQ(counted.is_deep(), plain.is_deep());
        if (plain.is_deep()) {
            EXPECT_EQ(cv::norm(counted.deep.mat(), plain.deep.mat(), cv::NORM_INF), 0.0);
        } else {
            EXPECT_TRUE(counted.rgb == plain.rgb);
        }
        const std::int64_t total = progress.parts_total.load();
        if (c.parts < 0) {
            EXPECT_GT(total, 1);
        } else {
            EXPECT_EQ(total, c.parts);
        }
        EXPECT_EQ(progress.parts_done.load(), total);
        // The 8-bit reading of the same file counts the same.
        if (!plain.is_deep()) {
            FileProgress flat;
            EXPECT_TRUE(decode_image_bytes(c.file, {}, c.workers, nullptr, &flat) == plain.rgb);
            EXPECT_EQ(flat.parts_total.load(), total);
            EXPECT_EQ(flat.parts_done.load(), total);
        }
    }
}

// A JPEG file read in bands, each by a decoder of its own, counts each row once.
TEST(FileProgress, AJpegReadInBandsCountsEachRowOnce) {
    const std::vector<std::uint8_t> plain = encode_8bit(noise(), FileType::JPEG, 90, 3);
    const std::vector<std::uint8_t> restarts = restart_jpeg();
    for (const auto* file : {&plain, &restarts}) {
        SCOPED_TRACE(file == &plain ? "bands" : "bands of restart intervals");
        const RgbImage whole = decode_jpeg(*file, kMaxImagePixels, 1);
        FileProgress progress;
        RgbImage banded;
        EXPECT_TRUE(never_went_back(progress, [&] {
            banded = decode_jpeg(*file, kMaxImagePixels, 4, std::int64_t{1} << 16, &progress);
        }));
        EXPECT_TRUE(banded == whole);
        EXPECT_EQ(progress.parts_total.load(), 1000);
        EXPECT_EQ(progress.parts_done.load(), 1000);
    }
}

// Each reader that can be stopped looks at the stop between its parts and ends with
// ReadStopped, whatever the path its file takes; nothing falls back to another reader.
TEST(FileProgress, AReadingAskedToStopEndsWithoutAnImage) {
    const std::vector<std::uint8_t> png8 = encode_8bit(noise(), FileType::PNG, 95, 3);
    std::vector<std::uint8_t> png_one_stream;
    ASSERT_TRUE(cv::imencode(".png", noise().mat(), png_one_stream));
    const std::vector<std::uint8_t> png16 = encode_16bit(noise16(), FileType::PNG, 3);
    const std::vector<std::uint8_t> tiff = encode_8bit(noise(), FileType::TIFF, 95, 3);
    const std::vector<std::uint8_t> tiff16 = encode_16bit(noise16(), FileType::TIFF, 3);
    const std::vector<std::uint8_t> jpeg = encode_8bit(noise(), FileType::JPEG, 90, 3);
    const std::vector<std::uint8_t> progressive = progressive_jpeg();
    const std::vector<std::uint8_t> restarts = restart_jpeg();
    struct Case {
        const char* what;
        std::function<void(FileProgress*)> read;
        std::int64_t most_done;  // the parts that it may finish before it looks at the stop
    };
    const auto samples = [](const std::vector<std::uint8_t>& file, int workers) {
        return [&file, workers](FileProgress* p) {
            (void)decode_samples_bytes(file, {}, workers, nullptr, p);
        };
    };
    const auto bands = [](const std::vector<std::uint8_t>& file) {
        return [&file](FileProgress* p) {
            (void)decode_jpeg(file, kMaxImagePixels, 4, std::int64_t{1} << 16, p);
        };
    };
    const Case cases[] = {
        {"PNG, rows unfiltered as the parts come", samples(png8, 3), 0},
        {"PNG, inflated then unfiltered", samples(png8, 1), 1},
        {"PNG of one deflate stream", samples(png_one_stream, 3), 1},
        {"PNG 16-bit", samples(png16, 3), 1},
        {"TIFF", samples(tiff, 3), 0},
        {"TIFF 16-bit", samples(tiff16, 3), 0},
        {"JPEG", samples(jpeg, 3), 0},
        // Stopped in the first of the passes that read its scans.
        {"progressive JPEG", samples(progressive, 3), 0},
        {"JPEG in bands", bands(jpeg), 0},
        {"JPEG in bands of restart intervals", bands(restarts), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::stop_source stop;
        stop.request_stop();
        FileProgress progress;
        progress.stop = stop.get_token();
        EXPECT_THROW(c.read(&progress), ReadStopped);
        EXPECT_LE(progress.parts_done.load(), c.most_done);
        FileProgress running;
        EXPECT_NO_THROW(c.read(&running));
    }
}

TEST(FileProgress, AnEncodingAskedToStopBeginsNoFurtherPart) {
    for (const FileType type : {FileType::PNG, FileType::TIFF}) {
        for (const int workers : {1, 3}) {
            SCOPED_TRACE(std::string(type_name(type)) + " on " + std::to_string(workers));
            std::stop_source stop;
            stop.request_stop();
            FileProgress progress;
            progress.stop = stop.get_token();
            EXPECT_THROW(encode_8bit(noise(), type, 95, workers, {}, &progress), WriteStopped);
            EXPECT_EQ(progress.parts_done.load(), 0);
            // Not asked to stop, the same progress lets it run to its end.
            FileProgress running;
            EXPECT_NO_THROW(encode_8bit(noise(), type, 95, workers, {}, &running));
        }
    }
}

}  // namespace
}  // namespace lumarix
