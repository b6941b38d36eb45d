/*
 * Builds one PreparedMatch from both images' statistics, fits it to the gamut on a reduced target
 * if asked, then carries the samples through Lab and back in short runs. The match is complete
 * before the runs start, and each run writes its own stretch of the output.
 */
#include "matching/per_pixel.hpp"

#include <algorithm>
#include <stdexcept>

#include "colour/sample_conversion.hpp"
#include "matching/internal/gamut_fit.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/internal/whole_image_matcher.hpp"
#include "matching/preview.hpp"
#include "parallel/parallel_rows.hpp"

namespace lumarix {

std::vector<float> match_samples(const MatchStats& reference, const MatchStats& target,
                                 const RgbImage& target_image, const MatchParams& params,
                                 std::span<const float> rgb, int workers) {
    if (rgb.size() % 3 != 0) throw std::invalid_argument("samples come in threes");
    PreparedMatch match = prepare_match(params, reference, target);
    // Cleared before the gamut fit, so the fit is handed the same match as the samples.
    match.structure = false;
    if (params.gamut == GamutHandling::fit) {
        const RgbImage small = at_working_size(target_image, kInteractivePreviewSize);
        fit_gamut_of(match, rgb_to_lab_planes(small, params.profile, workers),
                     scaled_area(params.target_area, {target_image.cols(), target_image.rows()},
                                 {small.cols(), small.rows()}),
                     workers);
    }
    const int n = static_cast<int>(rgb.size() / 3);
    std::vector<float> out(rgb.size());
    constexpr int kRun = 1024;
    // Rounded up to take in a partial last run: 2500 samples make 3 runs, the last of 452, and no
    // samples make none.
    const int runs = (n + kRun - 1) / kRun;
    parallel_rows(runs, workers, [&](int begin, int end) {
        // Each range has its own buffer, so threads share no scratch space.
        std::vector<float> lab(3 * static_cast<std::size_t>(kRun));
        float* L = lab.data();
        float* a = L + kRun;
        float* b = a + kRun;
        for (int r = begin; r < end; ++r) {
            const int first = r * kRun, count = std::min(kRun, n - first);
            rgb_samples_to_lab(rgb.data() + 3 * first, count, params.profile, L, a, b);
            match.transfer(L, a, b, count);
            lab_to_rgb_samples(L, a, b, count, params.profile, out.data() + 3 * first);
        }
    });
    return out;
}

}  // namespace lumarix
