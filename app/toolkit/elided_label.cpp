/*
 * Draws the label's text cut to the current content width while the stored text stays whole. The
 * cut is worked out from text() at each paint, and the tooltip is renewed in set_text and on
 * resize, the two places here where the text may start or stop fitting.
 */
#include "app/toolkit/elided_label.hpp"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace lumarix {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // Ignored lets the layout set the width without regard to the text's length.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::set_text(const QString& text) {
    setText(text);
    setToolTip(shown_text() == text ? QString() : text);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shown_text() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    setToolTip(shown_text() == text() ? QString() : text());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);  // the styled background
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shown_text(), foregroundRole());
}

}  // namespace lumarix
