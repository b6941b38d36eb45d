#pragma once
// What the preview prepares once per load rather than at every preview: both
// images at the target's working size, made when either image is loaded, and
// the target in Lab with both images' statistics for every method, made once
// for each profile and statistics areas in use.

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

    // The inputs for a preview of the session's images under the profile and
    // statistics areas of `params`, prepared afresh only when an image was loaded
    // or one of those changed since the last call. Throws as the preview's
    // preparation does (no reference, no target, a target too elongated, an area
    // outside its image or without a pixel).
    const PreviewInputs& inputs(const ImageSession& images, const MatchParams& params);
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
    struct Statistics {
        Profile profile;
        StatsArea reference_area, target_area;
        bool operator==(const Statistics&) const = default;
    };
    std::optional<Statistics> inputs_made_for_;
    std::optional<PreviewInputs> inputs_;
};

}  // namespace lumarix
