// Peak resident memory of one full run, the target and the result included:
//   engine-peak-memory [WIDTH HEIGHT [WORKERS]]   (default 8000 x 6000, all processors)
// The target is made first and the peak is then reset, so the figure is what
// process_multicore needs beside the target it is given.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_images.hpp"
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
    const int workers = argc > 3 ? std::atoi(argv[3]) : lumarix::logical_processor_count();
    const lumarix::RgbImage reference = lumarix::bench::textured_rgb(1200, 900, 2);
    const lumarix::RgbImage target = lumarix::bench::textured_rgb(w, h, 1);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to what is resident now
    const long before = status_kib("VmHWM:");
    const lumarix::RgbImage result = lumarix::process_multicore(
        reference, target,
        lumarix::MatchParams{.profile = lumarix::Profile::sRGB, .grain = 1.0, .structure = 2.0},
        workers);
    const long peak = status_kib("VmHWM:");
    if (result.empty() || before < 0 || peak < 0) return 1;
    const double px = static_cast<double>(w) * h;
    std::fprintf(stderr,
                 "full run on %d workers: peak resident %.0f MiB = %.1f bytes per target pixel "
                 "(%.1f before the run: the target, the reference, the libraries)\n",
                 workers, peak / 1024.0, peak * 1024.0 / px, before * 1024.0 / px);
    return 0;
}
