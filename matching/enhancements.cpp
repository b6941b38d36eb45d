#include "matching/enhancements.hpp"

#include "matching/gaussian_blur.hpp"
#include "matching/pixel_ops.hpp"

namespace lumarix {

LabImage transfer_lab_stats(const LabImage& target, const LabStats& reference_stats,
                            const LabStats& target_stats) {
    return transfer_lab_stats(target, reference_stats, target_stats, MatchParams{});
}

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
                    o[x] = blended_value(in[x], move(in[x]), strength);
                } else {
                    o[x] = move(in[x]);
                }
            }
        }
    }
    return LabImage(std::move(out[0]), std::move(out[1]), std::move(out[2]));
}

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

LabImage run_matching_sequence(const LabImage& target, const LabStats& reference_stats,
                               const LabStats& target_stats, const MatchParams& params) {
    LabImage result = transfer_lab_stats(target, reference_stats, target_stats, params);
    if (passes_gate(params.grain)) result = enhance_grain_contrast(result, params.grain);
    if (passes_gate(params.structure)) {
        result = apply_ai_structure(result, params.structure, params.edges);
    }
    return result;
}

}  // namespace lumarix
