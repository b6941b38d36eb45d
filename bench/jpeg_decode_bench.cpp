// Speed of reading a large JPEG (18 and 48 megapixels, OpenCV's encoder at quality 95, with and
// without restart markers), in this process: ours against OpenCV's imdecode with its BGR to RGB
// turn (how our decoder read JPEGs before) and against libjpeg's plain loop as djpeg runs it
// (every row decoded into one reused row, nothing kept), measured in the same run. Each of ours
// reports x_opencv and x_libjpeg, how many times faster than each. bench/jpeg_decode.sh times
// the djpeg program itself. No timing here is an assertion; read the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_images.hpp"
#include "export/decode_limits.hpp"
#include "export/jpeg_decoder.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {
namespace {

// file: 0 18 MP, 1 48 MP, 2 18 MP with a restart marker every row of blocks.
const std::vector<std::uint8_t>& file(int which) {
    static std::map<int, std::vector<std::uint8_t>> files;
    auto& bytes = files[which];
    if (bytes.empty()) {
        const bool large = which == 1;
        const RgbImage rgb = bench::textured_rgb(large ? 8000 : 5184, large ? 6000 : 3456, 3);
        std::vector<int> params = {cv::IMWRITE_JPEG_QUALITY, 95};
        if (which == 2) params.insert(params.end(), {cv::IMWRITE_JPEG_RST_INTERVAL, 5184 / 16});
        cv::imencode(".jpg", rgb.mat(), bytes, params);
    }
    return bytes;
}

std::map<int, double> opencv_seconds, libjpeg_seconds;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenCvImdecode(benchmark::State& state) {
    const auto& bytes = file(static_cast<int>(state.range(0)));
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const cv::Mat bgr = cv::imdecode(bytes, cv::IMREAD_COLOR);
        cv::Mat rgb;
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        benchmark::DoNotOptimize(rgb.data);
        total += seconds_since(start);
    }
    opencv_seconds[static_cast<int>(state.range(0))] =
        total / static_cast<double>(state.iterations());
}

// libjpeg's loop as djpeg runs it, with its default settings, writing no file.
void BM_LibjpegRows(benchmark::State& state) {
    const auto& bytes = file(static_cast<int>(state.range(0)));
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        jpeg_decompress_struct c{};
        jpeg_error_mgr errors{};
        c.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&c, TRUE);
        c.out_color_space = JCS_RGB;
        jpeg_start_decompress(&c);
        std::vector<std::uint8_t> row(std::size_t{c.output_width} * 3);
        JSAMPROW rows[1] = {row.data()};
        while (c.output_scanline < c.output_height) jpeg_read_scanlines(&c, rows, 1);
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(row.data());
        total += seconds_since(start);
    }
    libjpeg_seconds[static_cast<int>(state.range(0))] =
        total / static_cast<double>(state.iterations());
}

// Ours; the second argument is the worker count, 0 for the default.
void BM_DecodeJpeg(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const auto& bytes = file(which);
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const RgbImage rgb = decode_jpeg(bytes, kMaxImagePixels, workers);
        benchmark::DoNotOptimize(rgb.row(0));
        total += seconds_since(start);
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["workers"] =
        workers > 0 ? workers : std::min(kJpegDefaultWorkers, logical_processor_count());
    if (opencv_seconds.count(which)) state.counters["x_opencv"] = opencv_seconds[which] / mean;
    if (libjpeg_seconds.count(which)) state.counters["x_libjpeg"] = libjpeg_seconds[which] / mean;
}

void files(benchmark::internal::Benchmark* b) {
    b->ArgNames({"file"});
    for (int which : {0, 1, 2}) b->Arg(which);
}

void files_and_workers(benchmark::internal::Benchmark* b) {
    b->ArgNames({"file", "workers"});
    for (int which : {0, 1, 2}) {
        for (int workers : {1, 4, 0}) b->Args({which, workers});
    }
}

BENCHMARK(BM_OpenCvImdecode)->Apply(files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegRows)->Apply(files)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg)->Apply(files_and_workers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumarix

BENCHMARK_MAIN();
