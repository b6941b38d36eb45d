/*
 * Reduces an image to fit a panel and puts it there. The size is worked out first, and an image
 * that already fits is passed on without resampling.
 */
#include "app/display_fit.hpp"

#include <algorithm>

#include <QImage>
#include <QPixmap>
#include <opencv2/imgproc.hpp>

#include "app/area_resize.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {
constexpr double kBoxShare = 0.92;
constexpr int kSmallestReducedSide = 100;
}  // namespace

// The tighter side sets one scale for both, and the results are cut to whole pixels. For 2000x1000
// in a 510x510 box the scale is min(0.2346, 0.4692), which gives 469x234. For 4000x200 it is
// 0.1173, and the height of 23 is raised to 100.
QSize displayed_size(QSize image, QSize box) {
    const double w = image.width(), h = image.height();
    double scale = std::min((kBoxShare * box.width()) / w, (kBoxShare * box.height()) / h);
    // An image is not enlarged. Returning its own size unchanged is what lets fitted_for_display
    // skip the resize.
    if (scale > 1.0) scale = 1.0;
    if (scale == 1.0) return image;
    return {std::max(kSmallestReducedSide, static_cast<int>(w * scale)),
            std::max(kSmallestReducedSide, static_cast<int>(h * scale))};
}

RgbImage fitted_for_display(const RgbImage& image, QSize box) {
    const QSize own(image.cols(), image.rows());
    const QSize shown = displayed_size(own, box);
    if (shown == own) return image;
    const cv::Size size(shown.width(), shown.height());
    if (area_resize_is_own(image.mat().size(), size)) {
        return RgbImage::adopt(area_resize(image.mat(), size, logical_processor_count()));
    }
    cv::Mat out;
    cv::resize(image.mat(), out, size, 0.0, 0.0, cv::INTER_AREA);
    return RgbImage::adopt(std::move(out));
}

void show_fitted(QLabel& panel, const RgbImage& image, QSize box) {
    // Kept in a named local because the view below reads its pixels until the pixmap is made.
    const RgbImage fitted = fitted_for_display(image, box);
    const cv::Mat& m = fitted.mat();
    // The QImage only borrows the pixels; the pixmap made from it owns a copy.
    const QImage view(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step),
                      QImage::Format_RGB888);
    panel.setPixmap(QPixmap::fromImage(view));
}

}  // namespace lumarix
