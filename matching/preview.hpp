#pragma once
// The interactive preview: the matching sequence on copies of both images
// brought down to the target's working size.
//
// An interactive caller prepares once what depends only on the images (both at
// working size) and on the profile (the target in Lab, both images'
// statistics), and then runs the preview for each setting of the sliders.
// quick_preview_process does all three steps in one call; both ways give the
// same bits.

#include <memory>

#include "colour/lab_image.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "matching/lab_stats.hpp"
#include "matching/match_params.hpp"
#include "matching/match_stats.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

// Width and height at which a target of `cols` x `rows` is previewed: both
// scaled by preview_size / longer side and truncated when that is below 1,
// otherwise the target's own size. Throws std::invalid_argument when a side
// truncates to 0 or preview_size is below 1.
struct PreviewSize {
    int width;
    int height;
    bool resized;
};
PreviewSize preview_working_size(int cols, int rows, int preview_size);

// Both images at the target's working size (bilinear), or as they are when the
// target is no larger than `preview_size`. Throws std::invalid_argument for a
// missing image or a target too elongated to preview.
struct PreviewImages {
    RgbImage reference;
    RgbImage target;
    cv::Size reference_size;  // of the images as given
    cv::Size target_size;
};
PreviewImages preview_images(const RgbImage& src_rgb, const RgbImage& tgt_rgb, int preview_size);

// What a preview needs besides the other settings: everything that depends
// only on the images and the profile.
struct HistogramMaps;
struct PreviewInputs {
    LabImage target;  // the working-size target under `profile`
    Profile profile = Profile::sRGB;
    StatsArea reference_area;  // as given, on the images as given
    StatsArea target_area;
    StatsArea working_target_area;  // target_area on `target`
    MatchStats reference_stats;     // of the working-size reference's area, every method's
    MatchStats target_stats;        // of `target`'s area
    // The histogram method's maps from these statistics, made once.
    std::shared_ptr<const HistogramMaps> histogram_maps;
};
// The areas are scaled to the working size. Throws InputError for an area
// that does not fit its image or holds no pixel.
PreviewInputs preview_inputs(const PreviewImages& images, Profile profile,
                             const StatsArea& reference_area, const StatsArea& target_area,
                             int workers = logical_processor_count());
PreviewInputs preview_inputs(const PreviewImages& images, Profile profile,
                             int workers = logical_processor_count());
// The same for a reference known by its statistics alone (a look's, taken under `profile`):
// only the target is prepared, from `working_target` (the target at its working size, see
// at_working_size) and `target_size`, the size of the target as given.
PreviewInputs preview_inputs_of_stats(const MatchStats& reference_stats,
                                      const RgbImage& working_target, cv::Size target_size,
                                      Profile profile, const StatsArea& target_area,
                                      int workers = logical_processor_count());

// The target at its working size (bilinear), or as it is when it is no larger.
RgbImage at_working_size(const RgbImage& target, int preview_size);

// An area of an image of `from` pixels on the same image brought to `to`: a
// region's edges scaled outwards, a mask resized to the nearest pixel.
StatsArea scaled_area(const StatsArea& area, cv::Size from, cv::Size to);

// The preview image for `params`, whose profile and areas must be the ones
// the inputs were prepared for (std::invalid_argument otherwise).
RgbImage preview_process(const PreviewInputs& inputs, const MatchParams& params,
                         int workers = logical_processor_count());

RgbImage quick_preview_process(const RgbImage& src_rgb, const RgbImage& tgt_rgb,
                               const MatchParams& params = {},
                               int preview_size = kInteractivePreviewSize,
                               int workers = logical_processor_count());

}  // namespace lumarix
