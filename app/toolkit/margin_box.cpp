#include "app/toolkit/margin_box.hpp"

#include <QHBoxLayout>

namespace lumarix {

MarginBox::MarginBox(QWidget* content, QMargins margins, Qt::Alignment alignment)
    : content_(content) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content, 0, alignment);
    setSizePolicy(content->sizePolicy());
}

QMargins MarginBox::margins() const {
    return layout()->contentsMargins();
}

Qt::Alignment MarginBox::alignment() const {
    return layout()->itemAt(0)->alignment();
}

}  // namespace lumarix
