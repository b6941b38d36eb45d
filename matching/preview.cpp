/*
 * Runs a match at reduced size, in a costly part done once and a cheap part repeated for each
 * change of settings. The images are first brought to one working size, then the target's Lab
 * planes, the statistics and the histogram maps are gathered into a PreviewInputs. Each preview
 * only reads that struct, prepares a match from it and applies it to the stored planes. The inputs
 * keep the profile and the areas as given, so that a run with settings they were not prepared for
 * is refused.
 */
#include "matching/preview.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "colour/failures.hpp"
#include "matching/internal/gamut_fit.hpp"
#include "matching/internal/prepared_match.hpp"
#include "matching/internal/whole_image_matcher.hpp"
#include "matching/lab_stats.hpp"
#include "matching/match_stats.hpp"

namespace lumarix {
namespace {

// Stretches to exactly the width and height given, without keeping the image's own proportions;
// both must be at least 1.
RgbImage resized(const RgbImage& img, int width, int height) {
    cv::Mat out;
    cv::resize(img.mat(), out, cv::Size(width, height), 0.0, 0.0, cv::INTER_LINEAR);
    return RgbImage::adopt(std::move(out));
}

// The bins the full run counts an image's area in at its `full` size, so that
// the preview's maps are of the full run's kind.
HistogramBins bins_at_full_size(const StatsArea& area, cv::Size full) {
    // A mask does not shrink the count: without a region the whole image's rectangle decides the
    // bins, however few pixels the mask selects. The product is taken in 64 bits because two int
    // sides can overflow an int.
    const cv::Size rect = area.region ? cv::Size(area.region->width, area.region->height) : full;
    return histogram_bins_for(static_cast<std::int64_t>(rect.width) *
                              static_cast<std::int64_t>(rect.height));
}

}  // namespace

// With a preview size of 1500, a 6000 x 4000 target has scale 0.25 and becomes 1500 x 1000. A 5000
// x 2 target at size 1000 has scale 0.2, its height truncates to 0 and it is refused.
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
    const cv::Size src_size(src_rgb.cols(), src_rgb.rows()),
        tgt_size(tgt_rgb.cols(), tgt_rgb.rows());
    // The target alone decides this: when it is small enough, the reference also stays at its own
    // size, however large.
    if (!size.resized) return {src_rgb, tgt_rgb, src_size, tgt_size};
    // The reference takes the target's working size, so its proportions change when the two
    // images' shapes differ.
    return {resized(src_rgb, size.width, size.height), resized(tgt_rgb, size.width, size.height),
            src_size, tgt_size};
}

// Applies the same size rule as preview_images but needs no reference, which suits
// preview_inputs_of_stats.
RgbImage at_working_size(const RgbImage& target, int preview_size) {
    const PreviewSize size = preview_working_size(target.cols(), target.rows(), preview_size);
    return size.resized ? resized(target, size.width, size.height) : target;
}

StatsArea scaled_area(const StatsArea& area, cv::Size from, cv::Size to) {
    if (area.everything() || from == to) return area;
    StatsArea out;
    if (area.region) {
        const PixelRect& r = *area.region;
        // Rounds down for the near edges and up for the far ones. From width 100 to 30, a region
        // at x 5 of width 3 gets x0 = 150 / 100 = 1 and x1 = (240 + 99) / 100 = 3, so 2 columns.
        const auto scaled = [](int v, int f, int t, bool up) {
            const long long num = static_cast<long long>(v) * t;
            return static_cast<int>(up ? (num + f - 1) / f : num / f);
        };
        const int x0 = scaled(r.x, from.width, to.width, false);
        const int y0 = scaled(r.y, from.height, to.height, false);
        const int x1 = std::max(x0 + 1, scaled(r.x + r.width, from.width, to.width, true));
        const int y1 = std::max(y0 + 1, scaled(r.y + r.height, from.height, to.height, true));
        out.region = PixelRect{x0, y0, x1 - x0, y1 - y0};
    }
    if (area.mask) {
        if (area.mask->size() != from) return area;  // refused when the statistics are taken
        cv::Mat m;
        // Nearest-pixel sampling only picks existing mask values, where interpolation would invent
        // ones in between. Small details of a mask can disappear here.
        cv::resize(*area.mask, m, to, 0.0, 0.0, cv::INTER_NEAREST);
        out.mask = std::make_shared<const cv::Mat>(std::move(m));
    }
    return out;
}

PreviewInputs preview_inputs(const PreviewImages& images, Profile profile, int workers) {
    return preview_inputs(images, profile, {}, {}, workers);
}

// The reference area is left at its default, so preview_process accepts these inputs only with
// params whose reference area equals that default.
PreviewInputs preview_inputs_of_stats(const MatchStats& reference_stats,
                                      const RgbImage& working_target, cv::Size target_size,
                                      Profile profile, const StatsArea& target_area, int workers) {
    if (working_target.empty()) throw InputError("no target image to preview");
    workers = std::max(1, workers);
    const cv::Size working_size(working_target.cols(), working_target.rows());
    PreviewInputs inputs;
    inputs.target = rgb_to_lab_planes(working_target, profile, workers);
    inputs.profile = profile;
    inputs.target_area = target_area;
    inputs.working_target_area = scaled_area(target_area, target_size, working_size);
    // The bins follow the full size, not the working one: a 6000 x 4000 target exceeds 2^22 pixels
    // and gets coarse bins, although its 1500 x 1000 preview alone would get fine ones.
    inputs.target_stats =
        match_stats_of_lab(inputs.target, inputs.working_target_area, kEveryStatistic, workers,
                           bins_at_full_size(target_area, target_size));
    inputs.reference_stats = reference_stats;
    // A look of an older version holds no histograms; the histogram method refuses it then.
    if (reference_stats.has_histograms) {
        inputs.histogram_maps =
            histogram_maps(inputs.reference_stats, inputs.target_stats, inputs.profile);
    }
    return inputs;
}

PreviewInputs preview_inputs(const PreviewImages& images, Profile profile,
                             const StatsArea& reference_area, const StatsArea& target_area,
                             int workers) {
    if (images.target.empty()) throw InputError("no target image to preview");
    workers = std::max(1, workers);
    const cv::Size ref_size(images.reference.cols(), images.reference.rows());
    // The empty statistics passed here hold no histograms, so the call skips the maps; they are
    // made below, once the real reference statistics are in place.
    PreviewInputs inputs = preview_inputs_of_stats({}, images.target, images.target_size, profile,
                                                   target_area, workers);
    inputs.reference_area = reference_area;
    inputs.reference_stats = match_stats_of_rgb(
        images.reference, profile, scaled_area(reference_area, images.reference_size, ref_size),
        kEveryStatistic, workers, {}, bins_at_full_size(reference_area, images.reference_size));
    inputs.histogram_maps =
        histogram_maps(inputs.reference_stats, inputs.target_stats, inputs.profile);
    return inputs;
}

RgbImage preview_process(const PreviewInputs& inputs, const MatchParams& params, int workers) {
    if (params.profile != inputs.profile) {
        throw std::invalid_argument("preview inputs prepared under another profile");
    }
    // Compares the areas as given, before scaling, so callers pass the same full-size areas to
    // both steps.
    if (params.reference_area != inputs.reference_area ||
        params.target_area != inputs.target_area) {
        throw std::invalid_argument("preview inputs prepared for other statistics areas");
    }
    // The preview is small enough to hold whole Lab planes, so the target was
    // converted once, when the inputs were prepared; the matching runs on
    // every worker.
    workers = std::max(1, workers);
    PreparedMatch match =
        prepare_match(params, inputs.reference_stats, inputs.target_stats, inputs.histogram_maps);
    // The fit works on the prepared match and on the target's scaled area, so it has to come after
    // prepare_match and before the match is applied.
    if (params.gamut == GamutHandling::fit) {
        fit_gamut_of(match, inputs.target, inputs.working_target_area, workers);
    }
    return match_lab_image(inputs.target, match, workers);
}

// Preparing the inputs from the profile and areas of the same params is what meets
// preview_process's conditions.
RgbImage quick_preview_process(const RgbImage& src_rgb, const RgbImage& tgt_rgb,
                               const MatchParams& params, int preview_size, int workers) {
    const PreviewImages images = preview_images(src_rgb, tgt_rgb, preview_size);
    return preview_process(
        preview_inputs(images, params.profile, params.reference_area, params.target_area, workers),
        params, workers);
}

}  // namespace lumarix
