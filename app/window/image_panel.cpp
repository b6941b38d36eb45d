#include "app/window/image_panel.hpp"

#include <QResizeEvent>
#include <QStyle>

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

void ImagePanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    emit resized();
}

}  // namespace lumarix
