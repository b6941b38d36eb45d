/*
 * Keeps two layers of prepared data, the working-size images and the statistics inputs built on
 * them, and rebuilds each only when its key changes. The load counts are the key of the first; the
 * profile and both areas are the key of the second. Settings outside those keys go straight to
 * preview_process, so changing them prepares nothing again.
 */
#include "app/session/preview_preparation.hpp"

#include <string>

#include "colour/failures.hpp"

namespace lumarix {

const PreviewInputs& PreviewPreparation::inputs(const ImageSession& images,
                                                const MatchParams& params) {
    const Loads loads{images.reference_load(), images.target_load()};
    if (images_made_for_ != loads) {
        // Both keys are emptied before the work: if it throws, the next call starts again instead
        // of taking old inputs for current ones.
        images_made_for_.reset();
        inputs_made_for_.reset();
        if (images.look()) {
            // A look stands for the reference: only the target is brought to working size.
            images_ = {RgbImage(), at_working_size(images.tgt(), preview_size_), cv::Size(),
                       cv::Size(images.tgt().cols(), images.tgt().rows())};
        } else {
            images_ = preview_images(images.src(), images.tgt(), preview_size_);
        }
        images_made_for_ = loads;
    }
    const Statistics wanted{params.profile, params.reference_area, params.target_area};
    if (inputs_made_for_ != wanted) {
        inputs_made_for_.reset();
        if (const std::optional<Look>& look = images.look()) {
            // With no reference image held, the statistics cannot be taken again in another
            // profile.
            if (wanted.profile != look->params.profile) {
                throw InputError("the look's statistics were taken in " +
                                 std::string(profile_key(look->params.profile)));
            }
            inputs_ = preview_inputs_of_stats(look->reference, images_.target, images_.target_size,
                                              wanted.profile, wanted.target_area);
            inputs_->reference_area = wanted.reference_area;
        } else {
            inputs_ =
                preview_inputs(images_, wanted.profile, wanted.reference_area, wanted.target_area);
        }
        inputs_made_for_ = wanted;
    }
    return *inputs_;
}

RgbImage PreviewPreparation::preview(const ImageSession& images, const MatchParams& params) {
    return preview_process(inputs(images, params), params);
}

}  // namespace lumarix
