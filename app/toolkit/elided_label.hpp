#pragma once
// A one-line label that never asks for more width than it is given: a text too
// long for it is shown with its middle left out ("…"), the whole of it in the
// tooltip. text() is always the whole text.

#include <QLabel>

namespace lumarix {

class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void set_text(const QString& text);
    QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's width now.
    QString shown_text() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumarix
