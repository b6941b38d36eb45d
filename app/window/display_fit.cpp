#include "app/window/display_fit.hpp"

#include <algorithm>

#include <QImage>
#include <QPixmap>

#include "matching/area_resize.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {
constexpr double kBoxShare = 0.92;
constexpr int kSmallestReducedSide = 100;
}  // namespace

QSize displayed_size(QSize image, QSize box) {
    const double w = image.width(), h = image.height();
    double scale = std::min((kBoxShare * box.width()) / w, (kBoxShare * box.height()) / h);
    if (scale > 1.0) scale = 1.0;
    if (scale == 1.0) return image;
    return {std::max(kSmallestReducedSide, static_cast<int>(w * scale)),
            std::max(kSmallestReducedSide, static_cast<int>(h * scale))};
}

RgbImage fitted_for_display(const RgbImage& image, QSize box) {
    const QSize own(image.cols(), image.rows());
    const QSize shown = displayed_size(own, box);
    if (shown == own) return image;
    return RgbImage::adopt(area_resize(image.mat(), cv::Size(shown.width(), shown.height()),
                                       logical_processor_count()));
}

void show_fitted(QLabel& panel, const RgbImage& image, QSize box) {
    const RgbImage fitted = fitted_for_display(image, box);
    const cv::Mat& m = fitted.mat();
    // The QImage only borrows the pixels; the pixmap made from it owns a copy.
    const QImage view(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step),
                      QImage::Format_RGB888);
    panel.setPixmap(QPixmap::fromImage(view));
}

}  // namespace lumarix
