#pragma once
// One image panel: a label that shows a picture centred in it, asks the layout
// for the same room whatever picture it shows (so a picture never resizes the
// panel that it was fitted into), and says when it is resized. Over the picture
// it draws the statistics region chosen on it and the rectangle being dragged.

#include <optional>

#include <QLabel>
#include <QRect>
#include <QSize>

#include "matching/match_params.hpp"

namespace lumarix {

// The room a panel asks for, and the least it takes.
inline constexpr QSize kPanelSizeHint{640, 480};
inline constexpr QSize kPanelMinimumSize{220, 165};

class ImagePanel : public QLabel {
    Q_OBJECT

  public:
    explicit ImagePanel(QWidget* parent = nullptr);

    QSize sizeHint() const override { return kPanelSizeHint; }
    QSize minimumSizeHint() const override { return kPanelMinimumSize; }
    // The box pictures are fitted into: the whole panel.
    QSize fitting_box() const { return contentsRect().size(); }
    // Where the picture shown lies, in the panel's coordinates; empty when none.
    QRect picture_rect() const;

    // The region to draw, in the pixels of an image of `image` size that the
    // picture shows whole (a preview or result of it as well); none draws nothing.
    void set_region(std::optional<PixelRect> region, QSize image);
    // Where the region is drawn; empty when there is none or no picture.
    QRect region_rect() const;
    // The rectangle being dragged, in the panel's coordinates.
    void set_band(std::optional<QRect> band);

  signals:
    void resized();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<PixelRect> region_;
    QSize region_image_;
    std::optional<QRect> band_;
};

}  // namespace lumarix
