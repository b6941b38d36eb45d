/*
 * Builds the window's top strip and a one-pixel line. The strip is a single row: the title at the
 * left, then a stretch that pushes the language and contacts buttons to the right. The language
 * button is handed back through widgets, while the contacts button just carries an object name.
 */
#include <QHBoxLayout>

#include "app/toolkit/fonts.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/plain_style.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

QFrame* build_top_bar(const TextLookup& t, MainWindowWidgets& widgets) {
    // Created without a parent, so the caller must place it in a layout or parent it for Qt to
    // delete it.
    auto* bar = new QFrame;
    paint_plain(*bar, part_name::top_bar, palette::bg_panel);
    bar->setFixedHeight(40);
    auto* row = new QHBoxLayout(bar);
    // Zero margins and spacing leave the gaps to the MarginBox around each item.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* title = new QLabel(t("title"));
    paint_plain(*title, part_name::title_label, palette::bg_panel, palette::white);
    title->setFont(ui_font(12, true));
    row->addWidget(new MarginBox(title, margins_xy(15, 8)), 0, Qt::AlignVCenter);
    row->addStretch(1);

    widgets.lang_btn = new ThemedButton(t("lang"));
    widgets.lang_btn->setObjectName("lang_btn");
    row->addWidget(new MarginBox(widgets.lang_btn, margins_xy(5, 5)), 0, Qt::AlignVCenter);

    auto* contacts = new ThemedButton(t("contacts"));
    contacts->setObjectName(part_name::contacts_button);
    row->addWidget(new MarginBox(contacts, margins_xy(10, 5)), 0, Qt::AlignVCenter);
    return bar;
}

QFrame* build_separator() {
    auto* line = new QFrame;
    paint_plain(*line, part_name::separator, palette::border);
    line->setFixedHeight(1);
    return line;
}

}  // namespace lumarix
