#pragma once
// Painting the part of a picture that a view shows. The picture may have fewer
// pixels than the image the view measures (a preview of it): it is stretched
// over the whole image's place. Only the pixels under the painted area are
// read. At one picture pixel per panel pixel and above each pixel is drawn as
// a block of its own colour; below, the part seen of the reduction level just
// larger than needed is area averaged into the panel pixels it covers.

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRectF>

#include "app/window/reduction_pyramid.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

struct ViewPicture {
    ReductionPyramid levels;  // the picture itself and its halvings
    QPixmap fitted;           // the picture as the fit shows it; none: painted from its levels
    bool empty() const { return levels.empty(); }
    const RgbImage& image() const { return levels.base(); }
};

// Paints `picture` lying whole over `placed` (panel coordinates), within `area`.
// `fitted_view`: the view is the fit, whose fitted picture, when there is one, is
// drawn as it was fitted.
void paint_view_picture(QPainter& painter, ViewPicture& picture, QRectF placed, QRect area,
                        bool fitted_view);

}  // namespace lumarix
