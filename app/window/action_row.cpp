/*
 * Builds two pieces of the main window: a row of action buttons split into a left and a right
 * group, and a label that follows the status text. Both builders return a widget without a parent,
 * for the caller to place, and record the buttons and the label in MainWindowWidgets.
 */
#include <QHBoxLayout>
#include <QPointer>

#include "app/toolkit/bindings.hpp"
#include "app/toolkit/fonts.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/plain_style.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

namespace {

// The frame's layout is always a QHBoxLayout, which the static_casts in build_action_row rely on.
// It has no margins or spacing; the gaps between buttons come from the MarginBox around each.
QFrame* plain_row(const char* name) {
    auto* frame = new QFrame;
    paint_plain(*frame, name, palette::bg_main);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return frame;
}

ThemedButton* styled_button(const QString& text, const char* style, const char* name) {
    auto* button = new ThemedButton(text, style);
    button->setObjectName(name);
    return button;
}

}  // namespace

QFrame* build_action_row(const TextLookup& t, MainWindowWidgets& widgets) {
    QFrame* frame = plain_row(part_name::action_row);

    QFrame* left = plain_row(part_name::left_buttons);
    widgets.proc_btn = styled_button(t("btn_process"), "Success", "proc_btn");
    widgets.save_btn = styled_button(t("btn_save"), "Warning", "save_btn");
    left->layout()->addWidget(new MarginBox(widgets.proc_btn, margins_lrtb(0, 5, 0, 0)));
    left->layout()->addWidget(new MarginBox(widgets.save_btn, margins_lrtb(5, 0, 0, 0)));
    // Equal stretch shares the left group's width between the two buttons. It is set by position,
    // so both items must have been added already.
    static_cast<QHBoxLayout*>(left->layout())->setStretch(0, 1);
    static_cast<QHBoxLayout*>(left->layout())->setStretch(1, 1);

    QFrame* right = plain_row(part_name::right_buttons);
    widgets.load_look_btn = styled_button(t("btn_load_look"), "Reset", "load_look_btn");
    widgets.save_look_btn = styled_button(t("btn_save_look"), "Reset", "save_look_btn");
    right->layout()->addWidget(new MarginBox(widgets.load_look_btn, margins_lrtb(0, 5, 0, 0)));
    right->layout()->addWidget(new MarginBox(widgets.save_look_btn, margins_lrtb(0, 5, 0, 0)));
    widgets.clear_btn = styled_button(t("btn_clear"), "Danger", "clear_btn");
    widgets.reset_btn = styled_button(t("btn_reset"), "Reset", "reset_btn");
    right->layout()->addWidget(new MarginBox(widgets.clear_btn, margins_lrtb(0, 5, 0, 0)));
    right->layout()->addWidget(new MarginBox(widgets.reset_btn, QMargins()));

    auto* row = static_cast<QHBoxLayout*>(frame->layout());
    // Extra width goes to the left group; the right one keeps to the width it asks for.
    row->addWidget(left, 1);
    row->addWidget(right, 0);
    return frame;
}

QLabel* build_status_line(StatusLine& status, MainWindowWidgets& widgets) {
    auto* line = new QLabel;
    paint_plain(*line, "status_lbl", palette::bg_main, palette::status_text);
    line->setFont(ui_font(9));
    line->setAlignment(Qt::AlignCenter);
    // A long message never widens the window: the line asks for its whole text's
    // width only while there is room.
    line->setMinimumWidth(1);
    line->setText(status.get());
    // The observer may outlive the label, as nothing here detaches it; the QPointer turns null
    // with the label, and later writes are then skipped.
    status.observe([shown = QPointer<QLabel>(line)](const QString& text) {
        if (shown) shown->setText(text);
    });
    widgets.status_lbl = line;
    return line;
}

}  // namespace lumarix
