#pragma once
// The alpha of an image held by the session: the plane as its file gave it, and the statistics
// mask of its shown pixels, made once when it is loaded so that the same mask stands for it in
// every preview and run (the preview's inputs are made again only when an area changes).

#include <memory>

#include <opencv2/core/mat.hpp>

#include "export/alpha_plane.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

struct ImageAlpha {
    AlphaPlane plane;                      // null for an image without alpha
    std::shared_ptr<const cv::Mat> shown;  // 255 where alpha is not 0; null when none is 0
    bool wholly_transparent = false;

    // The alpha of a loaded image, its mask made here.
    static ImageAlpha of(AlphaPlane plane);
};

// `area` less the transparent pixels of `alpha` (matching/transparent_pixels.hpp), the mask of
// shown pixels used as it is when no other mask is given. Throws InputError for an image whose
// every pixel is transparent.
StatsArea leaving_out_transparent(const StatsArea& area, const ImageAlpha& alpha);

// `params` with both images' transparent pixels left out of their statistics areas.
MatchParams leaving_out_transparent(MatchParams params, const ImageAlpha& reference,
                                    const ImageAlpha& target);

}  // namespace lumarix
