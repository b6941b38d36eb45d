#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/plain_style.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

namespace {

struct ImageGroupParts {
    const char* group_name;
    QString title;
    const char* panel_name;
    const char* button_name;
    QString button_text;
};

// A framed group holding an image area that fills it and a load button below.
FramedGroup* build_image_group(const ImageGroupParts& parts, QLabel*& panel,
                               ThemedButton*& button) {
    auto* group = new FramedGroup(parts.title);
    group->setObjectName(parts.group_name);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    panel = new QLabel;
    paint_plain(*panel, parts.panel_name, palette::image_area);
    panel->setAlignment(Qt::AlignCenter);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(new MarginBox(panel, margins_xy(10, 10)), 1);

    button = new ThemedButton(parts.button_text);
    button->setObjectName(parts.button_name);
    column->addWidget(new MarginBox(button, margins_lrtb(10, 10, 0, 10)), 0);
    return group;
}

}  // namespace

QFrame* build_preview_row(const TextLookup& t, MainWindowWidgets& widgets) {
    auto* frame = new QFrame;
    paint_plain(*frame, part_name::preview_frame, palette::bg_main);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    FramedGroup* reference = build_image_group({part_name::reference_group, t("ref_title"),
                                                "src_panel", "btn_load_src", t("btn_load_ref")},
                                               widgets.src_panel, widgets.btn_load_src);
    FramedGroup* target = build_image_group(
        {part_name::target_group, t("tgt_title"), "tgt_panel", "btn_load_tgt", t("btn_load_tgt")},
        widgets.tgt_panel, widgets.btn_load_tgt);
    row->addWidget(new MarginBox(reference, margins_lrtb(0, 10, 0, 0)), 1);
    row->addWidget(new MarginBox(target, margins_lrtb(10, 0, 0, 0)), 1);
    return frame;
}

}  // namespace lumarix
