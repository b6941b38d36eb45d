/*
 * Keeps the chosen value apart from the combo box's index, so the choice survives when its entries
 * are replaced or withdrawn. A user's pick stores value and text before chosen is emitted;
 * set_choices and show_value change the same state with signals blocked.
 */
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
    connect(this, &QComboBox::activated, this, [this](int index) {
        value_ = itemData(index);
        value_text_ = itemText(index);
        emit chosen(value_);
    });
}

void ChoiceBox::set_choices(const QList<Choice>& choices) {
    const QSignalBlocker quiet(this);
    clear();
    for (const Choice& c : choices) addItem(c.text, c.value);
    // clear() dropped the index but not value_, so searching again finds its entry among the new
    // ones and picks up the new text.
    show_value(value_);
}

void ChoiceBox::show_value(const QVariant& value) {
    const QSignalBlocker quiet(this);
    value_ = value;
    const int index = value.isValid() ? findData(value) : -1;
    if (index >= 0) value_text_ = itemText(index);
    // At index -1 a combo box draws its placeholder, which keeps the remembered text visible
    // without an entry.
    setPlaceholderText(index < 0 ? value_text_ : QString());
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
    // With the centre at (100, 12) the corners are (96, 9.5), (104, 9.5) and (100, 14.5), a
    // triangle pointing down.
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
