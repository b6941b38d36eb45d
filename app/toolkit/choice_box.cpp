#include "app/toolkit/choice_box.hpp"

#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace lumarix {

ChoiceBox::ChoiceBox(int width_chars, QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMinimumContentsLength(width_chars);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::activated, this, [this](int index) { emit chosen(itemText(index)); });
}

void ChoiceBox::set_choices(const QStringList& choices) {
    const QString was = shown();
    const QSignalBlocker quiet(this);
    clear();
    addItems(choices);
    show_choice(was);
}

void ChoiceBox::show_choice(const QString& text) {
    const QSignalBlocker quiet(this);
    const int index = findText(text, Qt::MatchExactly);
    setPlaceholderText(index < 0 ? text : QString());
    setCurrentIndex(index);
}

void ChoiceBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect arrow_area =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const QPointF centre = QRectF(arrow_area).center();
    const qreal half_width = 4.0;
    const qreal half_height = 2.5;
    const QPointF corners[3] = {{centre.x() - half_width, centre.y() - half_height},
                                {centre.x() + half_width, centre.y() - half_height},
                                {centre.x(), centre.y() + half_height}};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(foregroundRole()));
    painter.drawPolygon(corners, 3);
}

QString ChoiceBox::shown() const {
    return currentIndex() < 0 ? placeholderText() : currentText();
}

}  // namespace lumarix
