#include "app/session/preview_preparation.hpp"

namespace lumarix {

const PreviewInputs& PreviewPreparation::inputs(const ImageSession& images, Profile profile) {
    const Loads loads{images.reference_load(), images.target_load()};
    if (images_made_for_ != loads) {
        images_made_for_.reset();
        inputs_made_for_.reset();
        images_ = preview_images(images.src(), images.tgt(), preview_size_);
        images_made_for_ = loads;
    }
    if (inputs_made_for_ != profile) {
        inputs_made_for_.reset();
        inputs_ = preview_inputs(images_, profile);
        inputs_made_for_ = profile;
    }
    return *inputs_;
}

RgbImage PreviewPreparation::preview(const ImageSession& images, const MatchParams& params) {
    return preview_process(inputs(images, params.profile), params);
}

}  // namespace lumarix
