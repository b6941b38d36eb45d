#include "app/toolkit/margin_box.hpp"

#include <QHBoxLayout>

namespace lumarix {

// Puts one widget in a layout with fixed margins and takes over its size policy as it is at
// construction.
MarginBox::MarginBox(QWidget* content, QMargins margins, Qt::Alignment alignment) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content, 0, alignment);
    setSizePolicy(content->sizePolicy());
}

}  // namespace lumarix
