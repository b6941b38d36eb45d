// Peak resident memory of one full run, the target and the result included:
//   engine-peak-memory [WIDTH HEIGHT [WORKERS [BITS]]]   (default 8000 x 6000, 0 = all
//   processors, 8)
// With BITS 16, the target is of 16-bit samples and the result of 16 bits.
// The target is made first and the peak is then reset, so the figure is what
// process_multicore needs beside the target it is given.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_images.hpp"
#include "matching/deep_run.hpp"
#include "matching/full_resolution.hpp"
#include "matching/match_params.hpp"

namespace {

long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int w = argc > 2 ? std::atoi(argv[1]) : 8000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 6000;
    const int asked = argc > 3 ? std::atoi(argv[3]) : 0;  // 0: all processors
    const int workers = asked > 0 ? asked : lumarix::logical_processor_count();
    const int bits = argc > 4 ? std::atoi(argv[4]) : 8;
    const lumarix::MatchParams params{
        .profile = lumarix::Profile::sRGB, .grain = 1.0, .structure = 2.0};
    const lumarix::RgbImage reference = lumarix::bench::textured_rgb(1200, 900, 2);
    lumarix::ImageSamples target;
    if (bits == 16) {
        target.deep = lumarix::bench::textured_rgb16(w, h, 1);
    } else {
        target.rgb = lumarix::bench::textured_rgb(w, h, 1);
    }
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to what is resident now
    const long before = status_kib("VmHWM:");
    bool made = false;
    if (bits == 16) {
        made = !lumarix::process_samples({reference, {}}, target, params, 16, workers).empty();
    } else {
        made = !lumarix::process_multicore(reference, target.rgb, params, workers).empty();
    }
    const long peak = status_kib("VmHWM:");
    if (!made || before < 0 || peak < 0) return 1;
    const double px = static_cast<double>(w) * h;
    std::fprintf(
        stderr,
        "%d-bit full run on %d workers: peak resident %.0f MiB = %.1f bytes per target pixel "
        "(%.1f before the run: the target, the reference, the libraries)\n",
        bits, workers, peak / 1024.0, peak * 1024.0 / px, before * 1024.0 / px);
    return 0;
}
