#pragma once
// What part of an image a panel shows, and how large: the zoom, where the image
// lies on the panel, zooming about a point, panning, and mapping between the
// image's pixels and the panel's. No widgets: the panel paints what this says.
//
// Coordinates: the image's are its full-resolution pixels (pixel (x, y) covers
// [x, x + 1) x [y, y + 1)); the panel's are its own pixels. The view is either
// fitted (the image lies in the rectangle the display fit gives, possibly with a
// different scale along each side) or zoomed (one scale, the picture's top-left
// corner on a whole panel pixel, so that at whole-number zooms every image pixel
// covers whole panel pixels).

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace lumarix {

// The zooms the zoom-in and zoom-out steps go through.
inline constexpr double kZoomSteps[] = {
    1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0,
    2.0,      3.0,      4.0,      6.0,     8.0,     12.0,    16.0,    24.0,    32.0};
inline constexpr double kLargestZoom = 32.0;

// Which part of an image is seen, relative to its size, so that another view of
// an image of another size can show the same part.
struct RelativeView {
    bool fitted = true;
    double centre_x = 0.5, centre_y = 0.5;  // the point at the panel's centre, as shares
    double seen_width = 1.0;                // the share of the image's width across the panel
};

class ViewTransform {
  public:
    // A new image of `image` size on a panel of `panel` size whose fit is
    // `fit_rect`: fitted. An image of the size already shown keeps the view.
    void set_image(QSize image, QSize panel, QRect fit_rect);
    // The panel changed size: a fitted view stays fitted, a zoomed one keeps its
    // zoom and the image point at the panel's centre.
    void set_panel(QSize panel, QRect fit_rect);

    bool empty() const { return image_.isEmpty(); }
    bool fitted() const { return fitted_; }
    QSize image() const { return image_; }
    // Panel pixels per image pixel along the width (the zoom shown as a percentage).
    double zoom() const;
    // Where the whole image lies on the panel.
    QRectF picture_rect() const;

    void fit();
    // Zoom `zoom` (kept between the smallest zoom and kLargestZoom) with the image
    // point under `anchor` staying under it.
    void zoom_about(double zoom, QPointF anchor);
    // The next step of kZoomSteps above (below) the zoom, about `anchor`. Zooming
    // out stops at the fit when the image is larger than it shows at fit.
    void zoom_in(QPointF anchor);
    void zoom_out(QPointF anchor);
    // Moves the picture by `delta` panel pixels, as far as the clamping lets it.
    void pan_by(QPointF delta);
    // The smallest zoom: the fit's, or 100% when the fit enlarges.
    double smallest_zoom() const;

    QPointF to_image(QPointF on_panel) const;
    QPointF to_panel(QPointF in_image) const;

    RelativeView relative() const;
    // Shows the same part as `view`, as far as the clamping lets it.
    void follow(const RelativeView& view);

  private:
    double fit_zoom() const;
    // Keeps the picture over the panel: a picture wider than the panel leaves no
    // empty band at either side, a narrower one is centred; likewise in height.
    void clamp();

    QSize image_;
    QSize panel_;
    QRect fit_rect_;
    bool fitted_ = true;
    double zoom_ = 1.0;
    QPointF origin_;  // where image point (0, 0) lies on the panel, when zoomed
};

}  // namespace lumarix
