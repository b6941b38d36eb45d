// Speed of saving a 48-megapixel result as PNG and Deflate TIFF, at 8 and 16 bits, against
// OpenCV's imencode with the same settings on the same pixels, measured in the same run. Each
// of our encodings reports x_opencv (how many times faster than OpenCV) and size_ratio (its file
// over OpenCV's); PNG also x_opencv_level1 (against OpenCV's PNG at deflate level 1). No timing
// here is an assertion; read the figures.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_images.hpp"
#include "export/bit_depth.hpp"
#include "export/image_encoding.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {
namespace {

constexpr int kWidth = 8000, kHeight = 6000;  // 48 megapixels

enum Kind { kPng8, kPng16, kTiff8, kTiff16 };

struct Pixels {
    RgbImage rgb8;
    cv::Mat rgb16, bgr8, bgr16;
};

const Pixels& pixels() {
    static const Pixels p = [] {
        Pixels made;
        made.rgb8 = bench::textured_rgb(kWidth, kHeight, 1);
        made.rgb16 = to_16bit(made.rgb8);
        cv::cvtColor(made.rgb8.mat(), made.bgr8, cv::COLOR_RGB2BGR);
        cv::cvtColor(made.rgb16, made.bgr16, cv::COLOR_RGB2BGR);
        return made;
    }();
    return p;
}

bool is_png(Kind kind) {
    return kind == kPng8 || kind == kPng16;
}
bool is_deep(Kind kind) {
    return kind == kPng16 || kind == kTiff16;
}

struct Baseline {
    double seconds = 0.0;
    std::size_t bytes = 0;
};
std::map<Kind, Baseline> opencv_baseline;
std::map<Kind, Baseline> opencv_fastest_png;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// OpenCV's encoder as the application called it before: PNG at level 6, TIFF with Deflate.
void BM_OpenCvImencode(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const cv::Mat& bgr = is_deep(kind) ? pixels().bgr16 : pixels().bgr8;
    const std::vector<int> params = is_png(kind)
                                        ? std::vector<int>{cv::IMWRITE_PNG_COMPRESSION, 6}
                                        : std::vector<int>{cv::IMWRITE_TIFF_COMPRESSION, 8};
    std::vector<std::uint8_t> bytes;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cv::imencode(is_png(kind) ? ".png" : ".tif", bgr, bytes, params);
        total += seconds_since(start);
    }
    opencv_baseline[kind] = {total / static_cast<double>(state.iterations()), bytes.size()};
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// OpenCV's PNG encoder at its fastest deflate level, 1.
void BM_OpenCvPngLevel1(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const cv::Mat& bgr = is_deep(kind) ? pixels().bgr16 : pixels().bgr8;
    std::vector<std::uint8_t> bytes;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cv::imencode(".png", bgr, bytes, {cv::IMWRITE_PNG_COMPRESSION, 1});
        total += seconds_since(start);
    }
    opencv_fastest_png[kind] = {total / static_cast<double>(state.iterations()), bytes.size()};
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// Ours; the second argument is the worker count, 0 for the logical processors.
void BM_Encode(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const FileType type = is_png(kind) ? FileType::PNG : FileType::TIFF;
    std::vector<std::uint8_t> bytes;
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes = is_deep(kind) ? encode_16bit(pixels().rgb16, type, workers)
                              : encode_8bit(pixels().rgb8, type, 95, workers);
        total += seconds_since(start);
    }
    state.counters["workers"] = workers > 0 ? workers : logical_processor_count();
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    const auto base = opencv_baseline.find(kind);
    if (base != opencv_baseline.end()) {
        state.counters["x_opencv"] =
            base->second.seconds / (total / static_cast<double>(state.iterations()));
        state.counters["size_ratio"] =
            static_cast<double>(bytes.size()) / static_cast<double>(base->second.bytes);
    }
    const auto fastest = opencv_fastest_png.find(kind);
    if (fastest != opencv_fastest_png.end()) {
        state.counters["x_opencv_level1"] =
            fastest->second.seconds / (total / static_cast<double>(state.iterations()));
    }
}

void kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind"});
    for (int kind : {kPng8, kPng16, kTiff8, kTiff16}) b->Arg(kind);
}

void kinds_and_workers(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "workers"});
    for (int kind : {kPng8, kPng16, kTiff8, kTiff16}) {
        for (int workers : {0, 2}) b->Args({kind, workers});
    }
}

// kind: 0 PNG 8-bit, 1 PNG 16-bit, 2 TIFF 8-bit, 3 TIFF 16-bit.
BENCHMARK(BM_OpenCvImencode)->Apply(kinds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvPngLevel1)
    ->ArgNames({"kind"})
    ->Arg(kPng8)
    ->Arg(kPng16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Encode)->Apply(kinds_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumarix

BENCHMARK_MAIN();
