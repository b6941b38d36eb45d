/*
 * Scales an image to fit a panel and converts rectangles between the two. show_fitted gets its
 * pixels from fitted_for_display, which takes the size from displayed_size. image_region_of and
 * panel_rect_of are counterparts: both work from the rectangle the picture occupies on the panel
 * and the size of the unscaled image.
 */
#include "app/window/display_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QImage>
#include <QPixmap>

#include "matching/area_resize.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {
constexpr double kBoxShare = 0.92;
constexpr int kSmallestReducedSide = 100;
}  // namespace

// Enlarges by whole factors only: 200x100 in a 1000x600 box could grow 4.6 times and is shown at 4
// times, 800x400. Reduction uses the scale itself: 4000x1000 in a 1010x610 box gives 929x232. The
// image's sides are divisors, so they must not be zero.
QSize displayed_size(QSize image, QSize box) {
    const double w = image.width(), h = image.height();
    double scale = std::min((kBoxShare * box.width()) / w, (kBoxShare * box.height()) / h);
    if (scale >= 1.0) {
        const int factor = static_cast<int>(std::floor(scale));
        return image * factor;
    }
    return {std::max(kSmallestReducedSide, static_cast<int>(w * scale)),
            std::max(kSmallestReducedSide, static_cast<int>(h * scale))};
}

RgbImage fitted_for_display(const RgbImage& image, QSize box) {
    const QSize own(image.cols(), image.rows());
    const QSize shown = displayed_size(own, box);
    if (shown == own) return image;
    if (shown.width() > own.width()) {
        // Each pixel a factor x factor block; the image is small.
        const int factor = shown.width() / own.width();
        cv::Mat enlarged(shown.height(), shown.width(), CV_8UC3);
        for (int y = 0; y < enlarged.rows; ++y) {
            const std::uint8_t* from = image.row(y / factor);
            auto* to = enlarged.ptr<std::uint8_t>(y);
            for (int x = 0; x < enlarged.cols; ++x) {
                std::copy_n(from + 3 * (x / factor), 3, to + 3 * x);
            }
        }
        return RgbImage::adopt(std::move(enlarged));
    }
    return RgbImage::adopt(area_resize(image.mat(), cv::Size(shown.width(), shown.height()),
                                       logical_processor_count()));
}

// Rounds outward, so an image pixel the selection touches even partly is included. With a 400x300
// image shown at 200x150 from (10, 10), a 3x3 selection at (15, 12) gives a 6x6 region at (10, 4).
std::optional<PixelRect> image_region_of(QRect on_panel, QRect shown, QSize image) {
    // normalized() allows for a drag made upwards or to the left; what lies outside the picture is
    // cut off, and nothing left means no region.
    const QRect under = on_panel.normalized().intersected(shown);
    if (under.isEmpty() || image.isEmpty()) return std::nullopt;
    const double sx = static_cast<double>(image.width()) / shown.width();
    const double sy = static_cast<double>(image.height()) / shown.height();
    // Panel pixel p covers [p, p + 1) of the picture's own coordinates.
    const auto first = [](int from, double scale) {
        return static_cast<int>(std::floor(from * scale));
    };
    const auto end = [](int to, double scale, int limit) {
        return std::min(limit, static_cast<int>(std::ceil(to * scale)));
    };
    const int x0 = first(under.left() - shown.left(), sx);
    const int y0 = first(under.top() - shown.top(), sy);
    // QRect::right() is the last pixel inside, so adding 1 gives the exclusive end.
    const int x1 = end(under.right() + 1 - shown.left(), sx, image.width());
    const int y1 = end(under.bottom() + 1 - shown.top(), sy, image.height());
    return PixelRect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

// Rounds each edge to the nearest panel pixel: the 6x6 region at (10, 4) from the example above
// comes back as 3x3 at (15, 12). The corners passed to QRect are inclusive, hence the - 1, and
// std::max keeps a tiny region at least one pixel wide and high.
QRect panel_rect_of(const PixelRect& region, QRect shown, QSize image) {
    const double sx = static_cast<double>(shown.width()) / image.width();
    const double sy = static_cast<double>(shown.height()) / image.height();
    const int left = shown.left() + static_cast<int>(std::lround(region.x * sx));
    const int top = shown.top() + static_cast<int>(std::lround(region.y * sy));
    const int right = shown.left() + static_cast<int>(std::lround((region.x + region.width) * sx));
    const int bottom = shown.top() + static_cast<int>(std::lround((region.y + region.height) * sy));
    return QRect(QPoint(left, top), QPoint(std::max(left, right - 1), std::max(top, bottom - 1)));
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
