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

#include "export/chunked_deflate.hpp"
#include "export/file_progress.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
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

// 1200 x 1000 of noise: 3.6 MB of filtered rows, four deflate chunks at 8 bits.
const RgbImage& noise() {
    static const RgbImage image = test::noise_image(1200, 1000, 3);
    return image;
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
         0},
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
        {"JPEG", jpeg, 3, 0},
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
