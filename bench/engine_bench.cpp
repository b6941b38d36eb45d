// Speed of the matching engine over large images, beside two baselines:
// - the floor: OpenCV's two blurs of the target's lightness plane alone, in
//   strips over the same workers, which any implementation of the structure
//   step pays;
// - the array implementation (array_pipeline.hpp): the same steps as whole-array
//   operations.
// A ratio is measured in pairs: each iteration runs the baseline and then the
// engine, and the table at the end gives the median of the pairs' ratios
// beside the fastest time of each, on all logical processors and on 2 workers.
// The machine may be shared with other work, which pairing evens out; read
// ratios rather than times. No timing here is an assertion.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "array_pipeline.hpp"
#include "bench_images.hpp"
#include "colour/colour.hpp"
#include "colour/lab_rows.hpp"
#include "matching/match_params.hpp"
#include "matching/matching.hpp"
#include "matching/strip_plan.hpp"
#include "parallel/task_pool.hpp"

namespace lumarix {
namespace {

constexpr double kGrain = 1.0, kStructure = 2.0;

const RgbImage& image_of(int width, int height, int seed) {
    static std::map<std::tuple<int, int, int>, RgbImage> made;
    RgbImage& img = made[{width, height, seed}];
    if (img.empty()) img = bench::textured_rgb(width, height, seed);
    return img;
}
const RgbImage& full_target() {
    return image_of(8000, 6000, 1);
}  // 48 megapixels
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

double seconds_of(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// What one measurement gave: the times of the engine and of its baseline, pair
// by pair.
struct Pairs {
    std::vector<double> engine, baseline;
    double fastest_engine() const { return *std::min_element(engine.begin(), engine.end()); }
    double fastest_baseline() const { return *std::min_element(baseline.begin(), baseline.end()); }
    double median_ratio() const {  // baseline / engine
        std::vector<double> r;
        for (std::size_t i = 0; i < engine.size(); ++i) r.push_back(baseline[i] / engine[i]);
        return median(r);
    }
};
std::map<std::pair<std::string, int>, Pairs> results;  // by measurement and workers

// Each iteration times `baseline` (when given) and then `engine`.
void measure(benchmark::State& state, const std::string& name, int workers, double pixels,
             const std::function<void()>& engine, const std::function<void()>& baseline = {}) {
    Pairs& p = results[{name, workers}];
    for (auto _ : state) {
        if (baseline) p.baseline.push_back(seconds_of(baseline));
        p.engine.push_back(seconds_of(engine));
        state.SetIterationTime(p.engine.back());
    }
    state.counters["workers"] = workers;
    state.counters["MP/s"] = benchmark::Counter(
        pixels / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (baseline) state.counters["baseline/engine"] = p.median_ratio();
}

// The floor: coarse and fine blur of the whole L plane, one strip per worker,
// each strip reading its neighbours' rows through the plane.
class BlurFloor {
  public:
    BlurFloor(const RgbImage& target, int workers)
        : L_(rgb_to_lab(target, "sRGB").L().clone()),
          coarse_(L_.size(), CV_32F),
          fine_(L_.size(), CV_32F) {
        for (const StripSpan& s : plan_strips(L_.rows, workers)) {
            jobs_.emplace_back([this, s] {
                const cv::Range rows(s.first_row, s.first_row + s.row_count);
                cv::Mat c = coarse_.rowRange(rows), f = fine_.rowRange(rows);
                cv::GaussianBlur(L_.rowRange(rows), c, cv::Size(81, 81), 20.0, 20.0);
                cv::GaussianBlur(L_.rowRange(rows), f, cv::Size(5, 5), 1.5, 1.5);
            });
        }
    }
    void operator()() const { run_task_pool(jobs_); }

  private:
    cv::Mat L_, coarse_, fine_;
    std::vector<std::function<void()>> jobs_;
};

void BM_FullRun48MP_AgainstFloor(benchmark::State& state) {
    const int workers = workers_of(state);
    const BlurFloor floor(full_target(), workers);
    measure(
        state, "full/floor", workers, static_cast<double>(full_target().pixel_count()),
        [&] {
            benchmark::DoNotOptimize(process_multicore(
                full_reference(), full_target(),
                MatchParams{.profile = Profile::sRGB, .grain = kGrain, .structure = kStructure},
                workers));
        },
        floor);
}

void BM_FullRun48MP_AgainstArrays(benchmark::State& state) {
    const int workers = workers_of(state);
    measure(
        state, "full/array", workers, static_cast<double>(full_target().pixel_count()),
        [&] {
            benchmark::DoNotOptimize(process_multicore(
                full_reference(), full_target(),
                MatchParams{.profile = Profile::sRGB, .grain = kGrain, .structure = kStructure},
                workers));
        },
        [&] {
            benchmark::DoNotOptimize(bench::array_full_run(
                full_reference(), full_target(), Profile::sRGB, kGrain, kStructure, workers));
        });
}

// The preview as the application runs it after a slider move: inputs prepared
// once per load, then only the matching and the way back; against the array
// implementation's preview, which does every step at each call.
// The full run counting its parts for the progress bar, against the same run
// uncounted: the counting should cost nothing measurable (baseline/engine near 1).
void BM_FullRun48MP_CountedAgainstUncounted(benchmark::State& state) {
    const int workers = workers_of(state);
    const MatchParams params{.profile = Profile::sRGB, .grain = kGrain, .structure = kStructure};
    measure(
        state, "full/counted", workers, static_cast<double>(full_target().pixel_count()),
        [&] {
            RunProgress progress;
            benchmark::DoNotOptimize(process_multicore(full_reference(), full_target(), params,
                                                       workers, {}, nullptr, &progress));
        },
        [&] {
            benchmark::DoNotOptimize(
                process_multicore(full_reference(), full_target(), params, workers));
        });
}

void BM_PreparedPreview24MP(benchmark::State& state) {
    const int workers = workers_of(state);
    const PreviewInputs inputs = preview_inputs(
        preview_images(preview_reference(), preview_target(), 900), Profile::sRGB, workers);
    double grain = 0.0;
    measure(
        state, "preview/array", workers,
        static_cast<double>(inputs.target.rows()) * inputs.target.cols(),
        [&] {
            grain = grain > 3.0 ? 0.0 : grain + 0.5;  // a new picture each time
            benchmark::DoNotOptimize(preview_process(
                inputs,
                MatchParams{.profile = Profile::sRGB, .grain = grain, .structure = kStructure},
                workers));
        },
        [&] {
            benchmark::DoNotOptimize(bench::array_preview(preview_reference(), preview_target(),
                                                          Profile::sRGB, kGrain, kStructure, 900));
        });
}

// Every step of the preview in one call: both downscales, both conversions and
// statistics, the matching.
void BM_WholePreview24MP(benchmark::State& state) {
    const int workers = workers_of(state);
    measure(
        state, "whole preview/array", workers, 900.0 * 600.0,
        [&] {
            benchmark::DoNotOptimize(quick_preview_process(
                preview_reference(), preview_target(),
                MatchParams{.profile = Profile::sRGB, .grain = kGrain, .structure = kStructure},
                900, workers));
        },
        [&] {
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
                benchmark::DoNotOptimize(process_multicore(
                    full_reference(), tgt,
                    MatchParams{.profile = Profile::sRGB, .grain = kGrain, .structure = kStructure},
                    workers));
            });
}

// The row kernels alone, one thread, buffers reused.
void BM_RgbToLabRows(benchmark::State& state) {
    const RgbImage& img = image_of(1024, 1024, 6);
    std::vector<float> L(1024), a(1024), b(1024);
    measure(state, "rgb to lab", 1, static_cast<double>(img.pixel_count()), [&] {
        for (int y = 0; y < img.rows(); ++y) {
            rgb_row_to_lab(img.row(y), img.cols(), Profile::sRGB, L.data(), a.data(), b.data());
        }
        benchmark::DoNotOptimize(L.data());
    });
}

void BM_LabToRgbRows(benchmark::State& state) {
    const LabImage lab = rgb_to_lab(image_of(1024, 1024, 6));
    std::vector<std::uint8_t> out(3 * 1024);
    measure(state, "lab to rgb", 1, static_cast<double>(lab.rows()) * lab.cols(), [&] {
        for (int y = 0; y < lab.rows(); ++y) {
            lab_row_to_rgb(lab.row(0, y), lab.row(1, y), lab.row(2, y), lab.cols(), Profile::sRGB,
                           out.data());
        }
        benchmark::DoNotOptimize(out.data());
    });
}

// Argument 0 stands for all logical processors.
#define WORKERS Arg(0)->Arg(2)
BENCHMARK(BM_RgbToLabRows)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LabToRgbRows)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FullRun48MP_AgainstFloor)
    ->WORKERS->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(12);
BENCHMARK(BM_FullRun48MP_AgainstArrays)
    ->WORKERS->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
BENCHMARK(BM_FullRun48MP_CountedAgainstUncounted)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);
BENCHMARK(BM_PreparedPreview24MP)
    ->WORKERS->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_WholePreview24MP)
    ->WORKERS->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_FullRunScaling)
    ->ArgsProduct({{0, 2}, {1, 2, 4, 8, 16, 24, 32, 48}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);

const Pairs* find(const std::string& name, int workers) {
    const auto it = results.find({name, workers});
    return it == results.end() || it->second.engine.empty() ? nullptr : &it->second;
}

// How closely the array implementation computes the engine's image.
void print_agreement(std::FILE* out) {
    const RgbImage& tgt = image_of(1600, 1200, 7);
    const RgbImage ours = process_multicore(
        full_reference(), tgt,
        MatchParams{.profile = Profile::sRGB, .grain = kGrain, .structure = kStructure}, 4);
    const RgbImage theirs =
        bench::array_full_run(full_reference(), tgt, Profile::sRGB, kGrain, kStructure, 4);
    cv::Mat diff;
    cv::absdiff(ours.mat(), theirs.mat(), diff);
    double largest = 0.0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
    const double equal = 1.0 - static_cast<double>(cv::countNonZero(diff.reshape(1))) /
                                   static_cast<double>(diff.total() * 3);
    std::fprintf(out,
                 "\nThe array implementation against the engine, 2 MP full run: %.4f%% of values "
                 "equal, largest difference %.0f\n",
                 100.0 * equal, largest);
}

void print_pairs(std::FILE* out, const char* title, const char* baseline, const std::string& name,
                 bool engine_over_baseline) {
    std::fprintf(out, "\n%-26s workers   engine ms  %14s ms  %s (median of pairs)\n", title,
                 baseline, engine_over_baseline ? "engine/baseline" : "baseline/engine");
    for (int w : {logical_processor_count(), 2}) {
        if (const Pairs* p = find(name, w)) {
            const double r = p->median_ratio();
            std::fprintf(out, "%-26s %7d %11.2f %17.1f  %.2f (%zu pairs)\n", "", w,
                         1e3 * p->fastest_engine(), 1e3 * p->fastest_baseline(),
                         engine_over_baseline ? 1.0 / r : r, p->engine.size());
        }
    }
}

void print_summary(std::FILE* out) {
    const int all = logical_processor_count();
    print_agreement(out);
    std::fprintf(out, "\nFastest times and ratios, measured in pairs:\n");
    print_pairs(out, "48 MP full run", "floor", "full/floor", true);
    print_pairs(out, "48 MP full run", "array", "full/array", false);
    print_pairs(out, "24 MP preview (prepared)", "array preview", "preview/array", false);
    print_pairs(out, "24 MP preview (all steps)", "array preview", "whole preview/array", false);
    std::fprintf(out, "\nFull run cost by size  MP  ms (%d)  ms/MP (%d)    ms (2)  ms/MP (2)\n",
                 all, all);
    for (int mp : {1, 2, 4, 8, 16, 24, 32, 48}) {
        const std::string name = "scaling " + std::to_string(mp);
        const Pairs* a = find(name, all);
        const Pairs* b = find(name, 2);
        const double ta = a ? 1e3 * a->fastest_engine() : 0.0;
        const double tb = b ? 1e3 * b->fastest_engine() : 0.0;
        std::fprintf(out, "                       %3d %8.1f %10.2f %9.1f %10.2f\n", mp, ta, ta / mp,
                     tb, tb / mp);
    }
}

}  // namespace
}  // namespace lumarix

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lumarix::print_summary(stdout);
    return 0;
}
