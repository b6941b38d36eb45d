/*
 * Draws the visible part of a picture placed at some scale in a panel. A ready fitted pixmap is
 * drawn as it is and ends the work; otherwise a source level is chosen, the visible rectangle is
 * mapped back to source pixels, and those are drawn. Once the painter is saved, each way out
 * restores it, so the clip set here does not reach the caller.
 */
#include "app/window/view_painting.hpp"

#include <algorithm>
#include <cmath>

#include <QImage>

#include "matching/area_resize.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {

// The averaging of what is seen is small: a few workers do it.
constexpr int kPaintWorkers = 4;

// `image`'s pixels [x0, x1) x [y0, y1), borrowed.
QImage borrowed(const RgbImage& image, int x0, int y0, int x1, int y1) {
    // The QImage neither copies nor owns the pixels, so it must be used while the image is alive
    // and unchanged. A pixel takes three bytes, hence 3 * x0, and the matrix's own step is passed
    // because its rows may be padded.
    const cv::Mat& m = image.mat();
    return QImage(m.ptr<std::uint8_t>(y0) + 3 * x0, x1 - x0, y1 - y0,
                  static_cast<qsizetype>(m.step), QImage::Format_RGB888);
}

}  // namespace

void paint_view_picture(QPainter& painter, ViewPicture& picture, QRectF placed, QRect area,
                        bool fitted_view) {
    if (picture.empty() || placed.isEmpty()) return;
    painter.save();
    painter.setClipRect(area);
    if (fitted_view && !picture.fitted.isNull()) {
        // At equal size the pixmap is drawn on whole pixels without scaling, which keeps it sharp.
        if (picture.fitted.size() == placed.size().toSize()) {
            painter.drawPixmap(placed.topLeft().toPoint(), picture.fitted);
        } else {
            painter.drawPixmap(placed.toRect(), picture.fitted);
        }
        painter.restore();
        return;
    }
    const double share = placed.width() / picture.image().cols();
    const bool reduced = share < 1.0;
    const RgbImage& source = reduced ? picture.levels.level_for(share) : picture.image();
    const double sx = placed.width() / source.cols();
    const double sy = placed.height() / source.rows();
    const QRectF seen = placed.intersected(QRectF(area));
    if (seen.isEmpty()) {
        painter.restore();
        return;
    }
    // Rounded outwards so that pixels seen only in part are included: with the picture starting at
    // -101, the view at 0 and a scale of 2, 50.5 becomes column 50. The clip cuts off the
    // overhang.
    const int x0 = std::max(0, static_cast<int>(std::floor((seen.left() - placed.left()) / sx)));
    const int y0 = std::max(0, static_cast<int>(std::floor((seen.top() - placed.top()) / sy)));
    const int x1 =
        std::min(source.cols(), static_cast<int>(std::ceil((seen.right() - placed.left()) / sx)));
    const int y1 =
        std::min(source.rows(), static_cast<int>(std::ceil((seen.bottom() - placed.top()) / sy)));
    if (x1 <= x0 || y1 <= y0) {
        painter.restore();
        return;
    }
    const QRectF target(placed.left() + x0 * sx, placed.top() + y0 * sy, (x1 - x0) * sx,
                        (y1 - y0) * sy);
    if (reduced) {
        // Area averaged into the panel pixels it covers: at most twice their size
        // each way is read.
        const QRect into = target.toRect();
        if (into.isEmpty()) {
            painter.restore();
            return;
        }
        const RgbImage seen_part = source.row_range(y0, y1);
        const cv::Mat part = seen_part.mat().colRange(x0, x1);
        const cv::Size size(into.width(), into.height());
        // At equal size the matrix only shares the source's pixels. The image made from it below
        // borrows them in turn, so the matrix must live until the drawing is done.
        cv::Mat averaged =
            size == part.size()
                ? part
                : area_resize(part, size, std::min(kPaintWorkers, logical_processor_count()));
        const QImage view(averaged.data, averaged.cols, averaged.rows,
                          static_cast<qsizetype>(averaged.step), QImage::Format_RGB888);
        painter.drawImage(into.topLeft(), view);
    } else {
        painter.drawImage(target, borrowed(source, x0, y0, x1, y1));
    }
    painter.restore();
}

}  // namespace lumarix
