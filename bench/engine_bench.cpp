// Speed of the matching engine over large images, and the floor it is measured
// against: OpenCV's two blurs of the target's lightness plane alone, in strips
// over the same workers. No timing here is an assertion; read the figures.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>

#include <opencv2/imgproc.hpp>

#include "bench_images.hpp"
#include "colour/colour.hpp"
#include "matching/matching.hpp"
#include "matching/task_pool.hpp"

namespace lumarix {
namespace {

constexpr int kFullWidth = 8000, kFullHeight = 6000;  // 48 megapixels

const RgbImage& full_target() {
    static const RgbImage img = bench::textured_rgb(kFullWidth, kFullHeight, 1);
    return img;
}

std::map<int, double> floor_seconds_per_run;  // by worker count

void set_rate(benchmark::State& state, double pixels) {
    state.counters["MP/s"] = benchmark::Counter(
        pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: coarse and fine blur of the whole L plane, one strip per worker,
// each strip reading its neighbours' rows through the plane.
void BM_BlurFloor48MP(benchmark::State& state) {
    const cv::Mat L = rgb_to_lab(full_target(), "sRGB").L().clone();
    const int workers =
        state.range(0) > 0 ? static_cast<int>(state.range(0)) : logical_processor_count();
    const std::vector<StripSpan> plan = plan_strips(L.rows, workers);
    cv::Mat coarse(L.size(), CV_32F), fine(L.size(), CV_32F);
    std::vector<std::function<void()>> jobs;
    for (const StripSpan& s : plan) {
        jobs.emplace_back([&, s] {
            const cv::Mat src = L.rowRange(s.first_row, s.first_row + s.row_count);
            cv::Mat c = coarse.rowRange(s.first_row, s.first_row + s.row_count);
            cv::Mat f = fine.rowRange(s.first_row, s.first_row + s.row_count);
            cv::GaussianBlur(src, c, cv::Size(81, 81), 20.0, 20.0);
            cv::GaussianBlur(src, f, cv::Size(5, 5), 1.5, 1.5);
        });
    }
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run_task_pool(jobs);
        benchmark::ClobberMemory();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    floor_seconds_per_run[workers] = total / static_cast<double>(state.iterations());
    state.counters["workers"] = workers;
    set_rate(state, L.total());
}

void BM_FullResolution48MP(benchmark::State& state) {
    const RgbImage ref = bench::textured_rgb(1200, 900, 2);
    const RgbImage& tgt = full_target();
    const int workers =
        state.range(0) > 0 ? static_cast<int>(state.range(0)) : logical_processor_count();
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(process_multicore(ref, tgt, "sRGB", 1.0, 2.0, workers));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    set_rate(state, static_cast<double>(tgt.pixel_count()));
    if (floor_seconds_per_run.count(workers)) {
        state.counters["x_floor"] =
            total / static_cast<double>(state.iterations()) / floor_seconds_per_run[workers];
    }
    state.counters["workers"] = workers;
}

void BM_Preview900(benchmark::State& state) {
    const RgbImage tgt = bench::textured_rgb(6000, 4000, 3);  // 24 megapixels
    const RgbImage ref = bench::textured_rgb(4243, 2828, 4);  // 12 megapixels
    for (auto _ : state) {
        benchmark::DoNotOptimize(quick_preview_process(ref, tgt, "sRGB", 1.0, 2.0, 900));
    }
    set_rate(state, 900.0 * 600.0);
}

void BM_LabRoundTrip(benchmark::State& state) {
    const RgbImage img =
        bench::textured_rgb(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)), 5);
    for (auto _ : state) benchmark::DoNotOptimize(lab_to_rgb(rgb_to_lab(img)));
    set_rate(state, static_cast<double>(img.pixel_count()));
}

void BM_RgbToLab(benchmark::State& state) {
    const RgbImage img = bench::textured_rgb(1024, 1024, 5);
    for (auto _ : state) benchmark::DoNotOptimize(rgb_to_lab(img));
    set_rate(state, static_cast<double>(img.pixel_count()));
}

void BM_LabToRgb(benchmark::State& state) {
    const LabImage lab = rgb_to_lab(bench::textured_rgb(1024, 1024, 5));
    for (auto _ : state) benchmark::DoNotOptimize(lab_to_rgb(lab));
    set_rate(state, static_cast<double>(lab.rows()) * lab.cols());
}

BENCHMARK(BM_RgbToLab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabToRgb)->Unit(benchmark::kMillisecond);
// Argument: the worker count, 0 for the logical processors.
BENCHMARK(BM_BlurFloor48MP)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_FullResolution48MP)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_Preview900)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LabRoundTrip)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumarix

BENCHMARK_MAIN();
