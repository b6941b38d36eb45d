#pragma once
// Fitting images into the display box of their panel.
//
// An image larger than 92% of the box's width or height is shown at the largest
// scale at which it fills no more than that. A reduced image keeps at least 100
// pixels on each side (so a very elongated one is stretched along its short
// side) and is reduced with area averaging. A smaller image is enlarged by the
// largest whole number that keeps it within the same 92%, each pixel a block of
// its own colour, so that a swatch of a few pixels can be seen. Fitting is
// always made afresh from the stored image; only the fitted copy reaches the
// toolkit.

#include <optional>

#include <QLabel>
#include <QRect>
#include <QSize>

#include "colour/rgb_image.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

// The size at which an image of `image` size is shown in `box`.
QSize displayed_size(QSize image, QSize box);

// `image` at its displayed size: the image itself when it is neither reduced nor
// enlarged.
RgbImage fitted_for_display(const RgbImage& image, QSize box);

// The pixels of an image of `image` size under `on_panel`, a rectangle in the
// coordinates of a panel that shows the whole image at `shown`: every pixel any
// part of which lies under it, within the image. Nothing when the rectangle
// misses the picture.
std::optional<PixelRect> image_region_of(QRect on_panel, QRect shown, QSize image);
// Back: where `region` of an image of `image` size lies on a panel that shows it
// at `shown`.
QRect panel_rect_of(const PixelRect& region, QRect shown, QSize image);

// Shows `image` fitted into `box` on `panel`. The panel holds its own copy of the
// picture until it is given another or cleared.
void show_fitted(QLabel& panel, const RgbImage& image, QSize box);

}  // namespace lumarix
