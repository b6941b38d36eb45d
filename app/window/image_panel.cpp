/*
 * Paints a picture on a label with its zoom plate, the chosen region and the dragged band, all
 * placed through one view transform. A picture enters through show_picture, which resets its
 * levels, makes a fitted pixmap and then tells the view the image size, panel size and fitted
 * rectangle. The fitted rectangle is measured from that pixmap, so the pixmap has to be set first.
 * The user's zooms and pans change the view, ask for a repaint and emit view_changed; follow
 * repaints without the signal, so two linked panels do not answer each other endlessly.
 */
#include "app/window/image_panel.hpp"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QStyle>

#include "app/window/display_fit.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

namespace {

constexpr int kLabelMargin = 6;
constexpr int kLabelPadding = 4;
constexpr int kToggleSpacing = 4;

// The matrix's own row step is passed as the bytes per line, so rows with padding at their end are
// still read from the right place. The pixels must be 8-bit RGB triples.
QPixmap pixmap_of(const RgbImage& image) {
    const cv::Mat& m = image.mat();
    // The QImage only borrows the pixels; the pixmap made from it owns a copy.
    const QImage view(m.data, m.cols, m.rows, static_cast<qsizetype>(m.step),
                      QImage::Format_RGB888);
    return QPixmap::fromImage(view);
}

// "25%", "8.3%", "1600%".
QString zoom_text(double zoom) {
    const double percent = zoom * 100.0;
    // A decimal is shown only below 10%, and only where rounding would lose more than 0.05: a zoom
    // of 0.083 gives 8.3, which is 0.3 from 8, so "8.3%"; 0.0502 gives 5.02 and becomes "5%".
    if (percent < 10.0 && std::abs(percent - std::round(percent)) > 0.05) {
        return QString::number(percent, 'f', 1) + QLatin1Char('%');
    }
    return QString::number(std::lround(percent)) + QLatin1Char('%');
}

// A line of text on a dark plate, with its top-left corner or top-right corner
// at `at`.
void paint_plate(QPainter& painter, const QString& text, QPoint at, bool right_aligned) {
    if (text.isEmpty()) return;
    const QFontMetrics metrics(painter.font());
    // The padding is 4 on each side but only 4 in total vertically: text 30 wide in a font 16 high
    // gets a plate of 38 by 20.
    QRect plate(QPoint(0, 0), QSize(metrics.horizontalAdvance(text) + 2 * kLabelPadding,
                                    metrics.height() + kLabelPadding));
    plate.moveTopLeft(right_aligned ? at - QPoint(plate.width(), 0) : at);
    painter.fillRect(plate, QColor(0, 0, 0, 160));
    painter.setPen(QColor(palette::white));
    painter.drawText(plate, Qt::AlignCenter, text);
}

}  // namespace

ImagePanel::ImagePanel(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Wheel focus lets a click, Tab or the wheel give the panel the keyboard, which
    // ImagePanels::zoom looks at when the pointer is over neither panel.
    setFocusPolicy(Qt::WheelFocus);
    setMouseTracking(true);  // the cursor over the divider
    // Space held over the panel pans with the left button, whichever widget has
    // the keyboard.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

// Asks the style where a label with this alignment puts the pixmap, so a fitted 600x400 picture in
// an 800x500 area lies at (100, 50). Empty until a fitted pixmap exists.
QRect ImagePanel::fit_rect() const {
    if (picture_.fitted.isNull()) return {};
    return style()->itemPixmapRect(contentsRect(), static_cast<int>(alignment()), picture_.fitted);
}

// Without a picture of its own the panel reports the place of a pixmap set directly on the label.
// Otherwise the view's fractional rectangle is widened to whole pixels, so no partly covered pixel
// is cut off.
QRect ImagePanel::picture_rect() const {
    if (picture_.empty()) {
        const QPixmap shown = pixmap();
        if (shown.isNull()) return {};
        return style()->itemPixmapRect(contentsRect(), static_cast<int>(alignment()), shown);
    }
    return view_.picture_rect().toAlignedRect();
}

void ImagePanel::show_picture(const RgbImage& picture, QSize full, bool preview) {
    if (picture.empty()) {
        clear_picture();
        return;
    }
    picture_.levels.reset(picture);
    preview_ = preview;
    // The view measures zoom against this size, not the pixels received, so a preview and its full
    // image share one scale.
    if (full.isEmpty()) full = QSize(picture.cols(), picture.rows());
    picture_.fitted = pixmap_of(fitted_for_display(picture, fitting_box()));
    setPixmap(picture_.fitted);
    view_.set_image(full, size(), fit_rect());
    update();
}

// Resets the pictures and the view only. The region, band, split switch, divider and texts stay
// and apply to the next picture.
void ImagePanel::clear_picture() {
    picture_ = ViewPicture();
    before_ = ViewPicture();
    preview_ = false;
    view_ = ViewTransform();
    clear();
    update();
}

void ImagePanel::set_before(const RgbImage& before) {
    if (before.empty()) {
        // Pictures are compared by the address of their pixels: being handed the same buffer again
        // leaves its levels as they are.
        before_ = ViewPicture();
    } else if (before.mat().data != before_.image().mat().data) {
        // Painted from its levels at any zoom, the fit too: nothing is reduced
        // before the split view is on.
        before_.levels.reset(before);
    }
    update();
}

void ImagePanel::set_split(bool on) {
    split_ = on;
    update();
}

// Two pictures sharing one pixel buffer have nothing to compare, so the split stays hidden even
// when switched on. Painting, labels and divider hits all ask here and therefore agree.
bool ImagePanel::split_shown() const {
    return split_ && !picture_.empty() && !before_.empty() &&
           before_.image().mat().data != picture_.image().mat().data;
}

void ImagePanel::set_texts(PanelTexts texts) {
    texts_ = std::move(texts);
    update();
}

// The panel is the button's parent and deletes it; the list and the returned reference only borrow
// it. Without a focus policy, a click on it leaves the keyboard where it was.
QToolButton& ImagePanel::add_corner_toggle(const QString& name) {
    auto* toggle = new QToolButton(this);
    toggle->setObjectName(name);
    toggle->setCheckable(true);
    toggle->setFocusPolicy(Qt::NoFocus);
    toggles_.push_back(toggle);
    place_toggles();
    return *toggle;
}

// Works leftwards from the right margin. In a panel 400 wide, toggles 60 and 50 wide go to x = 334
// and x = 280, with 4 pixels between them.
void ImagePanel::place_toggles() {
    int right = width() - kLabelMargin;
    for (QToolButton* toggle : toggles_) {
        toggle->adjustSize();
        toggle->move(right - toggle->width(), kLabelMargin);
        right -= toggle->width() + kToggleSpacing;
    }
}

void ImagePanel::zoom(ZoomCommand command) {
    if (view_.empty()) return;
    const QPointF centre(width() / 2.0, height() / 2.0);
    switch (command) {
        case ZoomCommand::fit:
            view_.fit();
            break;
        case ZoomCommand::actual_size:
            view_.zoom_about(1.0, centre);
            break;
        case ZoomCommand::zoom_in:
            view_.zoom_in(centre);
            break;
        case ZoomCommand::zoom_out:
            view_.zoom_out(centre);
            break;
    }
    changed_by_user();
}

void ImagePanel::zoom_about(double zoom, QPointF anchor) {
    view_.zoom_about(zoom, anchor);
    changed_by_user();
}

void ImagePanel::follow(const RelativeView& view) {
    view_.follow(view);
    update();
}

void ImagePanel::changed_by_user() {
    update();
    emit view_changed();
}

void ImagePanel::set_region(std::optional<PixelRect> region, QSize image) {
    region_ = region;
    region_image_ = image;
    update();
}

// Computed on demand from image pixels, so the region follows zooms, pans and resizes without
// being stored again. It is scaled by the size it was chosen in, not by the shown picture's, so it
// also lands correctly on a preview.
QRect ImagePanel::region_rect() const {
    const QRect shown = picture_rect();
    if (!region_ || shown.isEmpty() || region_image_.isEmpty()) return {};
    return panel_rect_of(*region_, shown, region_image_);
}

void ImagePanel::set_band(std::optional<QRect> band) {
    band_ = band;
    update();
}

// The new pixmap has to be in place before fit_rect is read, or the view would get the fit of the
// old panel size.
void ImagePanel::refit() {
    if (!picture_.empty()) {
        picture_.fitted = pixmap_of(fitted_for_display(picture_.image(), fitting_box()));
        setPixmap(picture_.fitted);
    }
    view_.set_panel(size(), fit_rect());
}

void ImagePanel::paintEvent(QPaintEvent* event) {
    if (picture_.empty()) {
        // The base class has finished with its own painter by the time the one below opens; two
        // painters may not be active on one widget.
        QLabel::paintEvent(event);  // a picture given to the label itself
    }
    QPainter painter(this);
    const QRectF placed = view_.picture_rect();
    const QRect area = contentsRect();
    if (!picture_.empty()) {
        if (split_shown()) {
            // Both sides are painted with the same placement and differ only in their clip, so
            // details line up across the divider. At 0.5 of a panel 800 wide the sides meet at x =
            // 400 and the line covers 399 and 400. QRect::right() is the last pixel inside, hence
            // the + 1.
            const int at = static_cast<int>(std::lround(divider_ * width()));
            const QRect left(area.left(), area.top(), at - area.left(), area.height());
            const QRect right(at, area.top(), area.right() + 1 - at, area.height());
            paint_view_picture(painter, before_, placed, left, view_.fitted());
            paint_view_picture(painter, picture_, placed, right, view_.fitted());
            painter.fillRect(QRect(at - 1, area.top(), 2, area.height()), QColor(palette::white));
        } else {
            paint_view_picture(painter, picture_, placed, area, view_.fitted());
        }
    }
    const QRect region = region_rect();
    if (!region.isEmpty()) {
        painter.setPen(QPen(QColor(palette::accent), 2));
        // A two-pixel pen straddles its path, so moving the path in by one keeps the whole frame
        // inside the region.
        painter.drawRect(region.adjusted(1, 1, -1, -1));
    }
    if (band_) {
        painter.setPen(QPen(QColor(palette::white), 1, Qt::DashLine));
        // An outline drawn with a one-pixel pen is one pixel larger than its rectangle, so the
        // right and bottom edges are pulled in.
        painter.drawRect(band_->adjusted(0, 0, -1, -1));
    }
    if (!picture_.empty()) paint_labels(painter);
}

void ImagePanel::paint_labels(QPainter& painter) {
    QString zoom = zoom_text(view_.zoom());
    // The preview's own pixels are fewer than the image's: say so once they show.
    const double own = view_.picture_rect().width() / picture_.image().cols();
    // Here `own` is the number of screen pixels per preview pixel: a preview 1000 wide drawn 2000
    // wide gives 2 and is marked, drawn 800 wide it gives 0.8 and is not.
    if (preview_ && own > 1.0 && !texts_.preview.isEmpty()) {
        zoom += QStringLiteral(" \u00B7 ") + texts_.preview;
    }
    const QFontMetrics metrics(painter.font());
    paint_plate(painter, zoom,
                QPoint(kLabelMargin, height() - kLabelMargin - metrics.height() - kLabelPadding),
                false);
    if (!split_shown()) return;
    const int at = static_cast<int>(std::lround(divider_ * width()));
    // One plate height and 2 pixels above the zoom plate, so the two rows never overlap when the
    // divider is far left. With a font 16 high in a panel 500 high the rows start at 452 and 474.
    const int top = height() - kLabelMargin - 2 * (metrics.height() + kLabelPadding) - 2;
    paint_plate(painter, texts_.before, QPoint(at - kLabelMargin, top), true);
    paint_plate(painter, texts_.after, QPoint(at + kLabelMargin, top), false);
}

// The signal goes out last, so its receivers already read the new fit and toggle places.
void ImagePanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
    place_toggles();
    emit resized();
}

}  // namespace lumarix
