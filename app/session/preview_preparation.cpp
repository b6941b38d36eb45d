/*
 * Keeps the preview inputs in two stages: inputs() remakes the scaled images after a load, then
 * the statistics when the images, profile or areas differ, and preview() runs on the result.
 */
#include "app/session/preview_preparation.hpp"

namespace lumarix {

const PreviewInputs& PreviewPreparation::inputs(const ImageSession& images,
                                                const MatchParams& params) {
    const Loads loads{images.reference_load(), images.target_load()};
    if (images_made_for_ != loads) {
        // Both marks are cleared first: a throw below leaves no stale match, and new images force
        // new statistics.
        images_made_for_.reset();
        inputs_made_for_.reset();
        images_ = preview_images(images.src(), images.tgt(), preview_size_);
        images_made_for_ = loads;
    }
    const Statistics wanted{params.profile, params.reference_area, params.target_area};
    if (inputs_made_for_ != wanted) {
        inputs_made_for_.reset();
        inputs_ =
            preview_inputs(images_, wanted.profile, wanted.reference_area, wanted.target_area);
        inputs_made_for_ = wanted;
    }
    return *inputs_;
}

RgbImage PreviewPreparation::preview(const ImageSession& images, const MatchParams& params) {
    return preview_process(inputs(images, params), params);
}

}  // namespace lumarix
