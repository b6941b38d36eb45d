#include "matching/preview.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "colour/failures.hpp"
#include "matching/lab_stats.hpp"
#include "matching/prepared_match.hpp"
#include "matching/whole_image_matcher.hpp"

namespace lumarix {
namespace {

RgbImage resized(const RgbImage& img, int width, int height) {
    cv::Mat out;
    cv::resize(img.mat(), out, cv::Size(width, height), 0.0, 0.0, cv::INTER_LINEAR);
    return RgbImage::adopt(std::move(out));
}

}  // namespace

PreviewSize preview_working_size(int cols, int rows, int preview_size) {
    if (preview_size < 1) throw InputError("the preview size must be at least 1 pixel");
    if (cols < 1 || rows < 1) throw InputError("no target image to preview");
    const double scale = static_cast<double>(preview_size) / std::max(cols, rows);
    if (!(scale < 1.0)) return {cols, rows, false};
    const int width = static_cast<int>(cols * scale);
    const int height = static_cast<int>(rows * scale);
    if (width < 1 || height < 1) {
        throw InputError("a " + std::to_string(cols) + " x " + std::to_string(rows) +
                         " target is too elongated for a " + std::to_string(preview_size) +
                         "-pixel preview: its shorter side would be 0 pixels");
    }
    return {width, height, true};
}

PreviewImages preview_images(const RgbImage& src_rgb, const RgbImage& tgt_rgb, int preview_size) {
    if (src_rgb.empty()) throw InputError("no reference image");
    const PreviewSize size = preview_working_size(tgt_rgb.cols(), tgt_rgb.rows(), preview_size);
    if (!size.resized) return {src_rgb, tgt_rgb};
    return {resized(src_rgb, size.width, size.height), resized(tgt_rgb, size.width, size.height)};
}

PreviewInputs preview_inputs(const PreviewImages& images, Profile profile, int workers) {
    if (images.target.empty()) throw InputError("no target image to preview");
    workers = std::max(1, workers);
    LabWithStats target = lab_with_stats(images.target, profile, workers);
    return {std::move(target.lab), profile,
            compute_lab_stats_of_rgb(images.reference, profile, workers), target.stats};
}

RgbImage preview_process(const PreviewInputs& inputs, const MatchParams& params, int workers) {
    if (params.profile != inputs.profile) {
        throw std::invalid_argument("preview inputs prepared under another profile");
    }
    // The preview is small enough to hold whole Lab planes, so the target was
    // converted once, when the inputs were prepared; the matching runs on
    // every worker.
    return match_lab_image(inputs.target,
                           prepare_match(params, inputs.reference_stats, inputs.target_stats),
                           std::max(1, workers));
}

RgbImage quick_preview_process(const RgbImage& src_rgb, const RgbImage& tgt_rgb,
                               const MatchParams& params, int preview_size, int workers) {
    const PreviewImages images = preview_images(src_rgb, tgt_rgb, preview_size);
    return preview_process(preview_inputs(images, params.profile, workers), params, workers);
}

}  // namespace lumarix
