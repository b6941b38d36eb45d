/*
 * Draws two optional outlines over a centred picture: a region stored in image pixels and a band
 * stored in panel coordinates. The region is converted afresh at each paint, so it follows the
 * picture when the panel changes size.
 */
#include "app/window/image_panel.hpp"

#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QStyle>

#include "app/window/display_fit.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

ImagePanel::ImagePanel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRect ImagePanel::picture_rect() const {
    const QPixmap shown = pixmap();
    if (shown.isNull()) return {};
    // Where the label itself draws it.
    return style()->itemPixmapRect(contentsRect(), static_cast<int>(alignment()), shown);
}

void ImagePanel::set_region(std::optional<PixelRect> region, QSize image) {
    region_ = region;
    region_image_ = image;
    update();
}

QRect ImagePanel::region_rect() const {
    const QRect shown = picture_rect();
    // An empty rectangle tells paintEvent to draw no region, and the checks keep panel_rect_of
    // from dividing by zero.
    if (!region_ || shown.isEmpty() || region_image_.isEmpty()) return {};
    return panel_rect_of(*region_, shown, region_image_);
}

void ImagePanel::set_band(std::optional<QRect> band) {
    band_ = band;
    update();
}

void ImagePanel::paintEvent(QPaintEvent* event) {
    // The label paints first, so the outlines lie on top of the picture.
    QLabel::paintEvent(event);
    const QRect region = region_rect();
    if (region.isEmpty() && !band_) return;
    QPainter painter(this);
    if (!region.isEmpty()) {
        painter.setPen(QPen(QColor(palette::accent), 2));
        // A 2-pixel pen straddles its path; moving the path in by 1 keeps the line inside the
        // region.
        painter.drawRect(region.adjusted(1, 1, -1, -1));
    }
    if (band_) {
        painter.setPen(QPen(QColor(palette::white), 1, Qt::DashLine));
        // A 1-pixel outline reaches one pixel past the rectangle's width and height, so both are
        // cut by 1.
        painter.drawRect(band_->adjusted(0, 0, -1, -1));
    }
}

void ImagePanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    emit resized();
}

}  // namespace lumarix
