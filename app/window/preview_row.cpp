/*
 * Lays out two framed image groups side by side, the reference on the left and the target on the
 * right, with equal stretch so that they share the width evenly. One helper builds both groups
 * from a small record of names and texts, and hands the widgets it creates back through reference
 * parameters. The caller binds those parameters to fields of the shared widget record, so the
 * fields may be used only after the row has been built.
 */
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/toolkit/fonts.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/plain_style.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

namespace {

// The two groups are filled in by position, and five of the fields are plain character pointers,
// so two swapped names would still compile. The pointers are not owned: the names must stay alive
// for the whole build.
struct ImageGroupParts {
    const char* group_name;
    QString title;
    const char* panel_name;
    const char* caption_name;
    const char* profile_name;
    const char* button_name;
    QString button_text;
};

// A framed group holding an image area that fills it, a caption line under it and
// a load button below.
FramedGroup* build_image_group(const ImageGroupParts& parts, ImagePanel*& panel,
                               ElidedLabel*& caption, ProfileLabel*& profile,
                               ThemedButton*& button) {
    auto* group = new FramedGroup(parts.title);
    group->setObjectName(parts.group_name);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    panel = new ImagePanel;
    paint_plain(*panel, parts.panel_name, palette::image_area);
    // The stretch of 1, against 0 for the rows below, gives the image all the spare height. The
    // column has no spacing, so the gaps come from these margins: 4 under the image, 2 under the
    // caption, 6 under the profile line.
    column->addWidget(new MarginBox(panel, margins_lrtb(10, 10, 10, 4)), 1);

    caption = new ElidedLabel;
    paint_plain(*caption, parts.caption_name, palette::bg_panel, palette::text_muted);
    caption->setFont(ui_font(9));
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(new MarginBox(caption, margins_lrtb(10, 10, 0, 2)), 0);

    profile = new ProfileLabel;
    paint_plain(*profile, parts.profile_name, palette::bg_panel, palette::text_muted);
    profile->setFont(ui_font(9));
    profile->setAlignment(Qt::AlignCenter);
    column->addWidget(new MarginBox(profile, margins_lrtb(10, 10, 0, 6)), 0);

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

    FramedGroup* reference = build_image_group(
        {part_name::reference_group, t("ref_title"), "src_panel", "src_caption", "src_profile",
         "btn_load_src", t("btn_load_ref")},
        widgets.src_panel, widgets.src_caption, widgets.src_profile, widgets.btn_load_src);
    FramedGroup* target = build_image_group(
        {part_name::target_group, t("tgt_title"), "tgt_panel", "tgt_caption", "tgt_profile",
         "btn_load_tgt", t("btn_load_tgt")},
        widgets.tgt_panel, widgets.tgt_caption, widgets.tgt_profile, widgets.btn_load_tgt);
    // Each group keeps 10 on its inner side only, which leaves 20 between them and the outer edges
    // flush with the frame.
    row->addWidget(new MarginBox(reference, margins_lrtb(0, 10, 0, 0)), 1);
    row->addWidget(new MarginBox(target, margins_lrtb(10, 0, 0, 0)), 1);
    return frame;
}

}  // namespace lumarix
