#pragma once
// What the preview prepares once per load rather than at every preview: both
// images at the target's working size, made when either image is loaded, and
// the reference's statistics, made once for each profile in use.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/image_session.hpp"
#include "matching/match_defaults.hpp"
#include "matching/preview.hpp"

namespace lumarix {

class PreviewPreparation {
  public:
    explicit PreviewPreparation(int preview_size = kInteractivePreviewSize)
        : preview_size_(preview_size) {}

    // The inputs for a preview of the session's images under the profile `cs`,
    // prepared afresh only when an image was loaded or the profile changed since
    // the last call. Throws as the preview's preparation does (no reference, no
    // target, a target too elongated, an unknown profile).
    const PreviewInputs& inputs(const ImageSession& images, std::string_view cs);

  private:
    struct Loads {
        std::uint64_t reference, target;
        bool operator==(const Loads&) const = default;
    };

    int preview_size_;
    std::optional<Loads> images_made_for_;
    PreviewImages images_;
    std::optional<std::string> inputs_made_for_;  // the profile key
    std::optional<PreviewInputs> inputs_;
};

}  // namespace lumarix
