// App: what a desktop image tool is expected to take besides its buttons: files
// dropped on the image groups, holding the mouse button on the target panel to
// compare, and keyboard shortcuts. Each goes the way its button goes.
#include <algorithm>

#include <QKeySequence>
#include <QShortcut>

#include "app/app.hpp"
#include "app/display_fit.hpp"
#include "app/hint_texts.hpp"
#include "app/setting_values.hpp"
#include "app/text_fill.hpp"
#include "app/toolkit/bindings.hpp"
#include "app/toolkit/file_drop.hpp"
#include "app/toolkit/framed_group.hpp"

namespace lumarix {

namespace {

FramedGroup& group_named(QMainWindow& root, const char* name) {
    return *root.findChild<FramedGroup*>(QString::fromLatin1(name));
}

}  // namespace

QString App::hint(std::string_view key) const {
    return QString::fromStdString(lookup_text(HINTS, lang_code, key));
}

void App::take_drop(const DropContent& content, bool reference) {
    if (const auto* file = std::get_if<DroppedFile>(&content)) {
        if (reference) {
            load_src_from(file->path);
        } else {
            load_tgt_from(file->path);
        }
        return;
    }
    const DropRefusal refusal = std::get<DropRefusal>(content);
    say_hint(refusal == DropRefusal::several_files ? "drop_several" : "drop_not_file");
}

void App::wire_gestures() {
    for (bool reference : {true, false}) {
        FramedGroup& group =
            group_named(root, reference ? part_name::reference_group : part_name::target_group);
        new FileDropTarget(
            group, [&group](bool droppable) { group.set_highlighted(droppable); },
            [this, reference](const DropContent& content) { take_drop(content, reference); });
    }
    new HoldWatcher(
        *widgets.tgt_panel, [this] { begin_compare(); }, [this] { end_compare(); });

    const struct {
        QList<QKeySequence> keys;
        ThemedButton* button;
    } shortcuts[] = {
        {{QKeySequence(QKeySequence::Open)}, widgets.btn_load_tgt},
        {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, widgets.btn_load_src},
        {{QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
         widgets.proc_btn},
        {{QKeySequence(QKeySequence::Save)}, widgets.save_btn},
    };
    for (const auto& s : shortcuts) {
        auto* shortcut = new QShortcut(&root);
        shortcut->setKeys(s.keys);
        ThemedButton* button = s.button;
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) button->click();
        });
        shortcut_keys_.push_back({button, s.keys.front()});
    }
    label_gestures();
}

void App::label_gestures() {
    for (const auto& [button, keys] : shortcut_keys_) {
        button->setToolTip(
            fill_text(hint("tip_shortcut"), {keys.toString(QKeySequence::NativeText)}));
    }
    widgets.tgt_panel->setToolTip(hint("tip_compare"));
    label_save();
}

void App::label_save() {
    const auto shortcut = std::find_if(shortcut_keys_.begin(), shortcut_keys_.end(),
                                       [&](const auto& s) { return s.first == widgets.save_btn; });
    QString tip = shortcut == shortcut_keys_.end()
                      ? QString()
                      : fill_text(hint("tip_shortcut"),
                                  {shortcut->second.toString(QKeySequence::NativeText)});
    // A later preview does not replace what Save writes: say which image it is.
    QString saves;
    if (const auto& params = images.full_result_params()) {
        saves = fill_text(hint("tip_saves_full"),
                          {profile_text_of(params->profile, lookup()), one_decimal(params->grain),
                           one_decimal(params->structure)});
        if (params->edges == EdgeMode::wrapped) saves += QStringLiteral(" ") + _t("tileable") + '.';
    } else if (!images.res().empty()) {
        saves = fill_text(hint("tip_saves_preview"), {QString::number(images.res().cols()),
                                                      QString::number(images.res().rows())});
    }
    if (!saves.isEmpty()) tip += QStringLiteral("\n") + saves;
    widgets.save_btn->setToolTip(tip);
}

bool App::target_panel_shows_a_result() const {
    const RgbImage& shown = target_panel_image_;
    return !shown.empty() && shown.mat().data != images.tgt().mat().data;
}

void App::begin_compare() {
    if (!target_panel_shows_a_result() || images.tgt().empty()) return;
    comparing_ = true;
    show_fitted(*widgets.tgt_panel, images.tgt(), preview_max_size);
}

void App::end_compare() {
    if (!comparing_) return;
    comparing_ = false;
    show_fitted(*widgets.tgt_panel, target_panel_image_, preview_max_size);
}

}  // namespace lumarix
