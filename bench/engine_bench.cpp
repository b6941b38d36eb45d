// Speed of the matching engine over large images, beside two baselines measured
// in the same run:
// - the floor: OpenCV's two blurs of the target's lightness plane alone, in
//   strips over the same workers, which any implementation of the structure
//   step pays;
// - the array implementation (array_pipeline.hpp): the same steps as whole-array
//   operations.
// Each figure is measured on all logical processors and on 2 workers. The table
// at the end gives the fastest repetition of each and the ratios between them;
// the machine may be shared, so read ratios, not absolute times. No timing here
// is an assertion.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include <opencv2/imgproc.hpp>

#include "array_pipeline.hpp"
#include "bench_images.hpp"
#include "colour/colour.hpp"
#include "matching/matching.hpp"
#include "matching/task_pool.hpp"

namespace lumarix {
namespace {

constexpr int kFullWidth = 8000, kFullHeight = 6000;  // 48 megapixels
constexpr double kGrain = 1.0, kStructure = 2.0;

const RgbImage& image_of(int width, int height, int seed) {
    static std::map<std::tuple<int, int, int>, RgbImage> made;
    RgbImage& img = made[{width, height, seed}];
    if (img.empty()) img = bench::textured_rgb(width, height, seed);
    return img;
}
const RgbImage& full_target() {
    return image_of(kFullWidth, kFullHeight, 1);
}
const RgbImage& full_reference() {
    return image_of(1200, 900, 2);
}
const RgbImage& preview_target() {
    return image_of(6000, 4000, 3);
}  // 24 megapixels
const RgbImage& preview_reference() {
    return image_of(4243, 2828, 4);
}  // 12 megapixels

int workers_of(const benchmark::State& state) {
    return state.range(0) > 0 ? static_cast<int>(state.range(0)) : logical_processor_count();
}

// Fastest seconds per iteration, by measurement and worker count.
std::map<std::pair<std::string, int>, double> fastest;

// Times each iteration of `body`, keeps the fastest, and sets the counters.
void measure(benchmark::State& state, const std::string& name, int workers, double pixels,
             const std::function<void()>& body) {
    double best = 1e300;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        benchmark::ClobberMemory();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, s);
        state.SetIterationTime(s);
    }
    auto& kept = fastest[{name, workers}];
    kept = kept > 0.0 ? std::min(kept, best) : best;
    state.counters["workers"] = workers;
    state.counters["MP/s"] = benchmark::Counter(
        pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: coarse and fine blur of the whole L plane, one strip per worker,
// each strip reading its neighbours' rows through the plane.
void BM_BlurFloor48MP(benchmark::State& state) {
    const cv::Mat L = rgb_to_lab(full_target(), "sRGB").L().clone();
    const int workers = workers_of(state);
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
    measure(state, "floor", workers, static_cast<double>(L.total()), [&] { run_task_pool(jobs); });
}

void BM_FullRun48MP(benchmark::State& state) {
    const int workers = workers_of(state);
    measure(state, "full", workers, static_cast<double>(full_target().pixel_count()), [&] {
        benchmark::DoNotOptimize(process_multicore(full_reference(), full_target(), "sRGB", kGrain,
                                                   kStructure, workers));
    });
}

void BM_ArrayFullRun48MP(benchmark::State& state) {
    const int workers = workers_of(state);
    measure(state, "array full", workers, static_cast<double>(full_target().pixel_count()), [&] {
        benchmark::DoNotOptimize(bench::array_full_run(full_reference(), full_target(),
                                                       Profile::sRGB, kGrain, kStructure, workers));
    });
}

// The preview as the application runs it after a slider move: inputs prepared
// once per load, then only the matching and the way back.
void BM_PreparedPreview24MP(benchmark::State& state) {
    const int workers = workers_of(state);
    const PreviewInputs inputs =
        preview_inputs(preview_images(preview_reference(), preview_target(), 900), "sRGB", workers);
    double grain = 0.0;
    measure(state, "preview", workers, static_cast<double>(inputs.target.pixel_count()), [&] {
        grain = grain > 3.0 ? 0.0 : grain + 0.5;  // a new picture each time
        benchmark::DoNotOptimize(preview_process(inputs, grain, kStructure, workers));
    });
}

// Every step of the preview in one call: both downscales, both conversions and
// statistics, the matching.
void BM_WholePreview24MP(benchmark::State& state) {
    const int workers = workers_of(state);
    measure(state, "whole preview", workers, 900.0 * 600.0, [&] {
        benchmark::DoNotOptimize(quick_preview_process(preview_reference(), preview_target(),
                                                       "sRGB", kGrain, kStructure, 900, workers));
    });
}

void BM_ArrayPreview24MP(benchmark::State& state) {
    measure(state, "array preview", 0, 900.0 * 600.0, [&] {
        benchmark::DoNotOptimize(bench::array_preview(preview_reference(), preview_target(),
                                                      Profile::sRGB, kGrain, kStructure, 900));
    });
}

// Full runs from 1 to 48 megapixels (4:3), for the cost per megapixel.
void BM_FullRunScaling(benchmark::State& state) {
    const int mp = static_cast<int>(state.range(1));
    const int width = static_cast<int>(std::lround(std::sqrt(mp * 1e6 * 4.0 / 3.0)));
    const int height = static_cast<int>(std::lround(mp * 1e6 / width));
    const RgbImage& tgt = image_of(width, height, 5);
    const int workers = workers_of(state);
    measure(state, "scaling " + std::to_string(mp), workers, static_cast<double>(tgt.pixel_count()),
            [&] {
                benchmark::DoNotOptimize(
                    process_multicore(full_reference(), tgt, "sRGB", kGrain, kStructure, workers));
            });
}

void BM_RgbToLab(benchmark::State& state) {
    const RgbImage& img = image_of(1024, 1024, 6);
    measure(state, "rgb to lab", 1, static_cast<double>(img.pixel_count()),
            [&] { benchmark::DoNotOptimize(rgb_to_lab(img)); });
}

void BM_LabToRgb(benchmark::State& state) {
    const LabImage lab = rgb_to_lab(image_of(1024, 1024, 6));
    measure(state, "lab to rgb", 1, static_cast<double>(lab.rows()) * lab.cols(),
            [&] { benchmark::DoNotOptimize(lab_to_rgb(lab)); });
}

// Argument 0 stands for all logical processors.
#define WORKERS Arg(0)->Arg(2)
BENCHMARK(BM_RgbToLab)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LabToRgb)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_BlurFloor48MP)->WORKERS->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_FullRun48MP)->WORKERS->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ArrayFullRun48MP)
    ->WORKERS->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(BM_PreparedPreview24MP)->WORKERS->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_WholePreview24MP)->WORKERS->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ArrayPreview24MP)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_FullRunScaling)
    ->ArgsProduct({{0, 2}, {1, 2, 4, 8, 16, 24, 32, 48}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

double ms(const std::string& name, int workers) {
    const auto it = fastest.find({name, workers});
    return it == fastest.end() ? 0.0 : it->second * 1e3;
}

double ratio(double num, double den) {
    return num > 0.0 && den > 0.0 ? num / den : 0.0;
}

// How closely the array implementation computes the engine's image.
void print_agreement(std::FILE* out) {
    const RgbImage& tgt = image_of(1600, 1200, 7);
    const RgbImage ours = process_multicore(full_reference(), tgt, "sRGB", kGrain, kStructure, 4);
    const RgbImage theirs =
        bench::array_full_run(full_reference(), tgt, Profile::sRGB, kGrain, kStructure, 4);
    cv::Mat diff;
    cv::absdiff(ours.mat(), theirs.mat(), diff);
    double largest = 0.0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
    const double equal = 1.0 - static_cast<double>(cv::countNonZero(diff.reshape(1))) /
                                   static_cast<double>(diff.total() * 3);
    std::fprintf(out,
                 "\narray implementation against the engine, 2 MP full run: %.4f%% of values "
                 "equal, largest difference %.0f\n",
                 100.0 * equal, largest);
}

void print_summary(std::FILE* out) {
    const int all = logical_processor_count();
    print_agreement(out);
    std::fprintf(out, "\nFastest of each, in ms, with ratios (0 = not measured in this run)\n");
    std::fprintf(
        out, "\n48 MP full run   workers  engine    floor  engine/floor    array  array/engine\n");
    for (int w : {all, 2}) {
        const double e = ms("full", w), f = ms("floor", w), a = ms("array full", w);
        std::fprintf(out, "                 %7d %7.0f %8.0f %13.2f %8.0f %13.1f\n", w, e, f,
                     ratio(e, f), a, ratio(a, e));
    }
    const double array_preview = ms("array preview", 0);
    std::fprintf(out,
                 "\n24 MP preview    workers  prepared  array/prepared   whole  array/whole\n");
    for (int w : {all, 2}) {
        const double p = ms("preview", w), q = ms("whole preview", w);
        std::fprintf(out, "                 %7d %9.2f %15.1f %7.1f %12.1f\n", w, p,
                     ratio(array_preview, p), q, ratio(array_preview, q));
    }
    std::fprintf(out, "                 (array preview, every step on one call: %.1f ms)\n",
                 array_preview);
    std::fprintf(out, "\nfull run         MP   ms (%d)  ms/MP (%d)    ms (2)  ms/MP (2)\n", all,
                 all);
    for (int mp : {1, 2, 4, 8, 16, 24, 32, 48}) {
        const std::string name = "scaling " + std::to_string(mp);
        const double a = ms(name, all), b = ms(name, 2);
        std::fprintf(out, "                %3d %9.1f %10.2f %9.1f %10.2f\n", mp, a, a / mp, b,
                     b / mp);
    }
}

}  // namespace
}  // namespace lumarix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Every full run prints its line to standard output; the figures go to the
    // original standard output and the lines to /dev/null.
    std::fflush(stdout);
    const int figures_fd = ::dup(1);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (figures_fd < 0 || null_fd < 0 || ::dup2(null_fd, 1) < 0) return 1;
    std::FILE* figures = ::fdopen(figures_fd, "w");
    __gnu_cxx::stdio_filebuf<char> buffer(figures, std::ios::out);
    std::ostream stream(&buffer);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&stream);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    stream.flush();
    lumarix::print_summary(figures);
    std::fclose(figures);
    return 0;
}
