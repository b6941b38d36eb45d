/*
 * Turns an alpha plane into a statistics mask once per image, then applies that mask to the areas
 * of a match.
 */
#include "app/session/image_alpha.hpp"

#include <utility>

#include "colour/failures.hpp"
#include "matching/transparent_pixels.hpp"

namespace lumarix {

ImageAlpha ImageAlpha::of(AlphaPlane plane) {
    ImageAlpha alpha;
    alpha.plane = std::move(plane);
    if (!alpha.plane) return alpha;
    try {
        alpha.shown = without_transparent(StatsArea{}, alpha.plane.get()).mask;
    } catch (const InputError&) {
        alpha.wholly_transparent = true;  // said when its statistics are asked for
    }
    return alpha;
}

StatsArea leaving_out_transparent(const StatsArea& area, const ImageAlpha& alpha) {
    if (!alpha.plane) return area;
    // Called for its throw alone: no shown pixel is left to measure.
    if (alpha.wholly_transparent) return without_transparent(area, alpha.plane.get());  // throws
    // The masks are compared by pointer: an area that already holds this very mask comes back as
    // it is, so a second pass over the same parameters changes nothing.
    if (!alpha.shown || area.mask == alpha.shown) return area;
    if (!area.mask) {
        StatsArea out = area;
        out.mask = alpha.shown;
        return out;
    }
    return without_transparent(area, alpha.plane.get());
}

MatchParams leaving_out_transparent(MatchParams params, const ImageAlpha& reference,
                                    const ImageAlpha& target) {
    params.reference_area = leaving_out_transparent(params.reference_area, reference);
    params.target_area = leaving_out_transparent(params.target_area, target);
    return params;
}

}  // namespace lumarix
