// Speed of reading a 48-megapixel PNG and Deflate TIFF, written by our encoders and by OpenCV's,
// against OpenCV's imdecode of the same file in the same run. Each of our readings reports
// x_opencv (how many times faster than OpenCV); libspng's reading of the PNG files is measured
// beside them as another reference. No timing here is an assertion; read the figures.

#include <benchmark/benchmark.h>

#include <spng.h>

#include <chrono>
#include <map>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bench_images.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {
namespace {

constexpr int kWidth = 8000, kHeight = 6000;  // 48 megapixels

// 0: PNG by our encoder, 1: PNG by OpenCV's, 2: Deflate TIFF by ours, 3: Deflate TIFF by OpenCV's.
enum Kind { kOurPng, kOpenCvPng, kOurTiff, kOpenCvTiff };

const std::vector<std::uint8_t>& file_of(Kind kind) {
    static const std::map<Kind, std::vector<std::uint8_t>> files = [] {
        const RgbImage image = bench::textured_rgb(kWidth, kHeight, 1);
        std::map<Kind, std::vector<std::uint8_t>> made;
        made[kOurPng] = encode_8bit(image, FileType::PNG, 95, 0);
        made[kOurTiff] = encode_8bit(image, FileType::TIFF, 95, 0);
        // The channel order does not matter for a test texture.
        cv::imencode(".png", image.mat(), made[kOpenCvPng]);
        cv::imencode(".tif", image.mat(), made[kOpenCvTiff], {cv::IMWRITE_TIFF_COMPRESSION, 8});
        return made;
    }();
    return files.at(kind);
}

std::map<Kind, double> opencv_seconds;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenCvImdecode(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const std::vector<std::uint8_t>& bytes = file_of(kind);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const cv::Mat read = cv::imdecode(bytes, cv::IMREAD_COLOR);
        total += seconds_since(start);
        if (read.cols != kWidth) state.SkipWithError("OpenCV could not read the file");
    }
    opencv_seconds[kind] = total / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// Ours, the whole of decode_image_bytes; the second argument is the worker count, 0 for the
// logical processors.
void BM_Decode(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const std::vector<std::uint8_t>& bytes = file_of(kind);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const RgbImage read = decode_image_bytes(bytes, {}, workers);
        total += seconds_since(start);
        benchmark::DoNotOptimize(read.row(0));
    }
    state.counters["workers"] = workers > 0 ? workers : logical_processor_count();
    const auto base = opencv_seconds.find(kind);
    if (base != opencv_seconds.end()) {
        state.counters["x_opencv"] =
            base->second / (total / static_cast<double>(state.iterations()));
    }
}

void BM_Libspng(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const std::vector<std::uint8_t>& bytes = file_of(kind);
    std::vector<std::uint8_t> out(std::size_t{kWidth} * kHeight * 3);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, bytes.data(), bytes.size());
        const int failed = spng_decode_image(ctx, out.data(), out.size(), SPNG_FMT_RGB8, 0);
        spng_ctx_free(ctx);
        total += seconds_since(start);
        if (failed) state.SkipWithError(spng_strerror(failed));
    }
    const auto base = opencv_seconds.find(kind);
    if (base != opencv_seconds.end()) {
        state.counters["x_opencv"] =
            base->second / (total / static_cast<double>(state.iterations()));
    }
}

void kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind"});
    for (int kind : {kOurPng, kOpenCvPng, kOurTiff, kOpenCvTiff}) b->Arg(kind);
}

void png_kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind"});
    for (int kind : {kOurPng, kOpenCvPng}) b->Arg(kind);
}

void kinds_and_workers(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kind", "workers"});
    for (int kind : {kOurPng, kOpenCvPng, kOurTiff, kOpenCvTiff}) {
        for (int workers : {0, 2}) b->Args({kind, workers});
    }
}

BENCHMARK(BM_OpenCvImdecode)->Apply(kinds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode)->Apply(kinds_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Libspng)->Apply(png_kinds)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumarix

int main(int argc, char** argv) {
    lumarix::keep_opencv_on_the_calling_thread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
