#pragma once
// One image panel: it shows a picture fitted into it, or zoomed and panned
// (view_transform.hpp), asks the layout for the same room whatever picture it
// shows (so a picture never resizes the panel that it was fitted into), and
// says when it is resized. Over the picture it draws the statistics region
// chosen on it, the rectangle being dragged and the zoom in its corner; with
// the split view on, the picture before matching left of a divider that can be
// dragged and the result right of it.
//
// The mouse: the wheel zooms about the pointer, a double click goes between the
// fit and 100%, and the middle button (or the left one with Space held) pans.

#include <optional>
#include <vector>

#include <QLabel>
#include <QRect>
#include <QSize>
#include <QToolButton>

#include "app/window/view_painting.hpp"
#include "app/window/view_transform.hpp"
#include "colour/rgb_image.hpp"
#include "matching/match_params.hpp"

class QMouseEvent;

namespace lumarix {

// The room a panel asks for, and the least it takes.
inline constexpr QSize kPanelSizeHint{640, 480};
inline constexpr QSize kPanelMinimumSize{220, 165};

enum class ZoomCommand { fit, actual_size, zoom_in, zoom_out };

// The words a panel paints over its picture.
struct PanelTexts {
    QString preview;  // after the zoom, while a preview's pixels are shown enlarged
    QString before;   // over the left side of the split view
    QString after;    // over its right side
};

class ImagePanel : public QLabel {
    Q_OBJECT

  public:
    explicit ImagePanel(QWidget* parent = nullptr);

    QSize sizeHint() const override { return kPanelSizeHint; }
    QSize minimumSizeHint() const override { return kPanelMinimumSize; }
    // The box pictures are fitted into: the whole panel.
    QSize fitting_box() const { return contentsRect().size(); }
    // Where the whole picture lies, in the panel's coordinates (beyond the panel
    // when zoomed in); empty when none.
    QRect picture_rect() const;

    // Shows `picture` fitted, measured as an image of `full` size (its own when
    // empty); `preview`: it is a working-size preview of that image. A picture of
    // the same measured size as the one shown keeps the zoom and place.
    void show_picture(const RgbImage& picture, QSize full = {}, bool preview = false);
    void clear_picture();
    const ViewTransform& view() const { return view_; }
    // Zooms about the panel's centre.
    void zoom(ZoomCommand command);
    void zoom_about(double zoom, QPointF anchor);
    // Shows the same part of its image as another view does (without saying so).
    void follow(const RelativeView& view);

    // The split view: `before` left of the divider, the picture shown right of it,
    // while it is on and both are there and differ.
    void set_before(const RgbImage& before);
    void set_split(bool on);
    bool split_shown() const;
    // Where the divider is, as a share of the panel's width.
    double divider() const { return divider_; }
    // A toggle in the panel's top-right corner, right to left in the order added.
    QToolButton& add_corner_toggle(const QString& name);
    // Puts the toggles in place again, after their texts changed.
    void place_toggles();
    void set_texts(PanelTexts texts);

    // Whether a press of the mouse starts a pan or a drag of the divider rather
    // than anything the region picker does.
    bool press_navigates(const QMouseEvent& press) const;

    // The region to draw, in the pixels of an image of `image` size that the
    // picture shows whole (a preview or result of it as well); none draws nothing.
    void set_region(std::optional<PixelRect> region, QSize image);
    // Where the region is drawn; empty when there is none or no picture.
    QRect region_rect() const;
    // The rectangle being dragged, in the panel's coordinates.
    void set_band(std::optional<QRect> band);

  signals:
    void resized();
    // The user zoomed or panned.
    void view_changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void refit();
    QRect fit_rect() const;
    bool near_divider(QPointF at) const;
    void paint_labels(QPainter& painter);
    void changed_by_user();

    ViewTransform view_;
    ViewPicture picture_;
    bool preview_ = false;
    ViewPicture before_;
    bool split_ = false;
    double divider_ = 0.5;
    PanelTexts texts_;
    std::vector<QToolButton*> toggles_;
    std::optional<PixelRect> region_;
    QSize region_image_;
    std::optional<QRect> band_;
    // The mouse gestures under way.
    bool space_held_ = false;
    bool panning_ = false;
    bool dividing_ = false;
    QPointF last_;
    int wheel_rest_ = 0;  // eighths of a degree not yet turned into steps
};

}  // namespace lumarix
