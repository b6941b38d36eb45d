/*
 * Applies a match to whole Lab images, one operation after another, each writing new planes. The
 * transfer picks its mapping by method, then grain and structure rewrite only the lightness, each
 * working on the previous step's result. The per-pixel arithmetic comes from shared helpers; the
 * code here chooses the channels, the blending and the order.
 */
#include "matching/enhancements.hpp"

#include "matching/internal/gaussian_blur.hpp"
#include "matching/internal/pixel_ops.hpp"
#include "matching/internal/transfer_maps.hpp"

namespace lumarix {

// Goes through the version with params, so the defaults of MatchParams decide the channels and the
// strength.
LabImage transfer_lab_stats(const LabImage& target, const LabStats& reference_stats,
                            const LabStats& target_stats) {
    return transfer_lab_stats(target, reference_stats, target_stats, MatchParams{});
}

// Works on one channel at a time, since each move depends on that channel's mean and deviation
// alone. Channels that the params leave out are copied unchanged.
LabImage transfer_lab_stats(const LabImage& target, const LabStats& reference_stats,
                            const LabStats& target_stats, const MatchParams& params) {
    const int h = target.rows(), w = target.cols();
    const float strength = static_cast<float>(params.strength);
    cv::Mat out[3];
    for (int c = 0; c < 3; ++c) {
        const ChannelTransfer move = channel_transfer(reference_stats, target_stats, c);
        out[c].create(h, w, CV_32FC1);
        for (int y = 0; y < h; ++y) {
            const float* in = target.row(c, y);
            float* o = out[c].ptr<float>(y);
            for (int x = 0; x < w; ++x) {
                if (!moves_channel(params.channels, c)) {
                    o[x] = in[x];
                } else if (strength < 1.0f) {
                    // Blending happens only below full strength. From 1 upwards the moved value is
                    // stored as computed, with no rounding from a blend, and a strength above 1
                    // does not overshoot.
                    o[x] = blended_value(in[x], move(in[x]), strength);
                } else {
                    o[x] = move(in[x]);
                }
            }
        }
    }
    return LabImage(std::move(out[0]), std::move(out[1]), std::move(out[2]));
}

// Mean and deviation transfer is handed to the simpler function. The other methods share one pixel
// loop: a histogram match uses three independent maps, any other method one linear map that takes
// all three channels together.
LabImage transfer_lab(const LabImage& target, const MatchStats& reference_stats,
                      const MatchStats& target_stats, const MatchParams& params) {
    if (params.method == MatchMethod::mean_deviation) {
        return transfer_lab_stats(target, reference_stats.moments, target_stats.moments, params);
    }
    const int h = target.rows(), w = target.cols();
    const float strength = static_cast<float>(params.strength);
    std::array<ChannelMap, 3> maps;
    LinearMap linear;
    if (params.method == MatchMethod::histogram) {
        for (int c = 0; c < 3; ++c) {
            // The map's aim follows the gamut setting: moments when a gamut fit is asked for, the
            // delivered 8-bit values otherwise.
            maps[c] = histogram_map(
                reference_stats.histograms[c], target_stats.histograms[c], params.profile, c,
                params.gamut == GamutHandling::fit ? HistogramAim::moments
                                                   : HistogramAim::delivered_8bit);
        }
    } else {
        linear = linear_map(reference_stats, target_stats);
    }
    cv::Mat out[3];
    for (int c = 0; c < 3; ++c) out[c].create(h, w, CV_32FC1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // All three source values are gathered first because the linear map needs the full
            // colour, even when the params move just one channel.
            const float own[3] = {target.at(y, x, 0), target.at(y, x, 1), target.at(y, x, 2)};
            float matched[3];
            if (params.method == MatchMethod::histogram) {
                for (int c = 0; c < 3; ++c) matched[c] = maps[c](own[c]);
            } else {
                linear(own[0], own[1], own[2], matched);
            }
            for (int c = 0; c < 3; ++c) {
                float v = own[c];
                // The channel choice is applied after the mapping, so a channel left out still
                // feeds the linear map but keeps its own value in the result.
                if (moves_channel(params.channels, c)) {
                    v = strength < 1.0f ? blended_value(own[c], matched[c], strength) : matched[c];
                }
                out[c].ptr<float>(y)[x] = v;
            }
        }
    }
    return LabImage(std::move(out[0]), std::move(out[1]), std::move(out[2]));
}

// Each pixel depends only on its own lightness, so no neighbours or edge rule are needed here.
LabImage enhance_grain_contrast(const LabImage& lab, double strength) {
    if (strength <= kGrainGuard) return lab;
    cv::Mat L(lab.rows(), lab.cols(), CV_32FC1);
    for (int y = 0; y < lab.rows(); ++y) {
        const float* in = lab.row(0, y);
        float* o = L.ptr<float>(y);
        for (int x = 0; x < lab.cols(); ++x) o[x] = grain_value(in[x], strength);
    }
    return lab.with_lightness(std::move(L));
}

LabImage apply_ai_structure(const LabImage& lab, double strength, EdgeMode edges) {
    if (!passes_gate(strength)) return lab;
    const StructureWeights weights = structure_weights(strength);
    // Both blurs read the original lightness. Feeding the coarse result into the fine blur would
    // change the two scales that structure_value compares.
    const cv::Mat coarse = gaussian_blur(lab.L(), GaussianKernel::coarse(), edges);
    const cv::Mat fine = gaussian_blur(lab.L(), GaussianKernel::fine(), edges);
    cv::Mat L(lab.rows(), lab.cols(), CV_32FC1);
    for (int y = 0; y < lab.rows(); ++y) {
        const float* in = lab.row(0, y);
        const float* c = coarse.ptr<float>(y);
        const float* f = fine.ptr<float>(y);
        float* o = L.ptr<float>(y);
        for (int x = 0; x < lab.cols(); ++x) o[x] = structure_value(in[x], c[x], f[x], weights);
    }
    return lab.with_lightness(std::move(L));
}

// Only the moments are filled in, so params.method must be mean_deviation; a histogram match would
// read histograms left at their defaults.
LabImage run_matching_sequence(const LabImage& target, const LabStats& reference_stats,
                               const LabStats& target_stats, const MatchParams& params) {
    MatchStats r, t;
    r.moments = reference_stats;
    t.moments = target_stats;
    return run_matching_sequence(target, r, t, params);
}

LabImage run_matching_sequence(const LabImage& target, const MatchStats& reference_stats,
                               const MatchStats& target_stats, const MatchParams& params) {
    LabImage result = transfer_lab(target, reference_stats, target_stats, params);
    // This gate is stricter than the guard inside enhance_grain_contrast: a grain of 0.005 is
    // skipped here, though a direct call would act on it.
    if (passes_gate(params.grain)) result = enhance_grain_contrast(result, params.grain);
    if (passes_gate(params.structure)) {
        // Structure comes after grain so that its blurs see the darkened lightness; the other
        // order gives different pixels.
        result = apply_ai_structure(result, params.structure, params.edges);
    }
    return result;
}

}  // namespace lumarix
