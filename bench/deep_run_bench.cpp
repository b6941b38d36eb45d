// Speed of the full run at 16 bits beside the 8-bit run, in the same process:
//   deep-run-bench [WIDTH HEIGHT [WORKERS [ROUNDS]]]   (default 8000 x 6000, 0 = all
//   processors, 5 rounds)
// Each round runs the 8-bit run (8-bit target, 8-bit result) and then, on the same texture,
// the 16-bit run (16-bit target, 16-bit result) and the 8-bit target to a 16-bit result; it
// prints each round's times and ratios, and the median of the rounds' ratios at the end. The
// machine may be shared with other work, which pairing evens out: read ratios, not times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_images.hpp"
#include "matching/deep_run.hpp"
#include "matching/full_resolution.hpp"
#include "matching/match_params.hpp"

namespace {

double seconds_of(const auto& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumarix;
    const int w = argc > 2 ? std::atoi(argv[1]) : 8000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 6000;
    const int asked = argc > 3 ? std::atoi(argv[3]) : 0;  // 0: all processors
    const int workers = asked > 0 ? asked : logical_processor_count();
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
    const RgbImage reference = bench::textured_rgb(1200, 900, 2);
    const RgbImage target8 = bench::textured_rgb(w, h, 1);
    const ImageSamples target16{{}, bench::textured_rgb16(w, h, 1)};
    const ImageSamples ref{reference, {}};
    const MatchParams params{.profile = Profile::sRGB, .grain = 1.0, .structure = 2.0};
    std::vector<double> deep_ratios, wide_ratios;
    std::printf("%d x %d, %d workers\nround  8-bit s  16-bit s  ratio  8-in-16-out s  ratio\n", w,
                h, workers);
    for (int r = 0; r < rounds; ++r) {
        const double flat =
            seconds_of([&] { (void)process_multicore(reference, target8, params, workers); });
        const double deep =
            seconds_of([&] { (void)process_samples(ref, target16, params, 16, workers); });
        const double wide = seconds_of([&] {
            (void)process_samples(ref, ImageSamples{target8, {}}, params, 16, workers);
        });
        deep_ratios.push_back(deep / flat);
        wide_ratios.push_back(wide / flat);
        std::printf("%5d  %7.3f  %8.3f  %5.2f  %13.3f  %5.2f\n", r + 1, flat, deep, deep / flat,
                    wide, wide / flat);
    }
    std::printf("median ratio to the 8-bit run: 16-bit in and out %.2f, 8-bit in 16-bit out %.2f\n",
                median(deep_ratios), median(wide_ratios));
    return 0;
}
