#pragma once
// What the preview prepares once per load rather than at every preview: both
// images at the target's working size, made when either image is loaded, and
// the reference's statistics, made once for each profile in use.

#include <cstdint>
#include <optional>

#include "app/session/image_session.hpp"
#include "matching/match_params.hpp"
#include "matching/preview.hpp"

namespace lumarix {

class PreviewPreparation {
  public:
    explicit PreviewPreparation(int preview_size = kInteractivePreviewSize)
        : preview_size_(preview_size) {}

    // The inputs for a preview of the session's images under `profile`,
    // prepared afresh only when an image was loaded or the profile changed since
    // the last call. Throws as the preview's preparation does (no reference, no
    // target, a target too elongated).
    const PreviewInputs& inputs(const ImageSession& images, Profile profile);
    // The preview of the session's images with `params`, from the inputs above.
    RgbImage preview(const ImageSession& images, const MatchParams& params);

  private:
    struct Loads {
        std::uint64_t reference, target;
        bool operator==(const Loads&) const = default;
    };

    int preview_size_;
    std::optional<Loads> images_made_for_;
    PreviewImages images_;
    std::optional<Profile> inputs_made_for_;
    std::optional<PreviewInputs> inputs_;
};

}  // namespace lumarix
