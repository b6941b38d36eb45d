#pragma once
// One image panel: a label that shows a picture centred in it, asks the layout
// for the same room whatever picture it shows (so a picture never resizes the
// panel that it was fitted into), and says when it is resized.

#include <QLabel>
#include <QRect>
#include <QSize>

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

  signals:
    void resized();

  protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace lumarix
