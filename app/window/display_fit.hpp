#pragma once
// Fitting images into the display box of their panel.
//
// An image is shown at the largest scale, at most 1, at which it fills no more
// than 92% of the box's width and height. A reduced image keeps at least 100
// pixels on each side (so a very elongated one is stretched along its short
// side) and is reduced with area averaging. Fitting is always made afresh from
// the stored image; only the fitted copy reaches the toolkit.

#include <QLabel>
#include <QSize>

#include "colour/rgb_image.hpp"

namespace lumarix {

// The size at which an image of `image` size is shown in `box`.
QSize displayed_size(QSize image, QSize box);

// `image` at its displayed size: the image itself when it is not reduced.
RgbImage fitted_for_display(const RgbImage& image, QSize box);

// Shows `image` fitted into `box` on `panel`. The panel holds its own copy of the
// picture until it is given another or cleared.
void show_fitted(QLabel& panel, const RgbImage& image, QSize box);

}  // namespace lumarix
