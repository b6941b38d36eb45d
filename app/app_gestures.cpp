// App: what a desktop image tool is expected to take besides its buttons: files
// dropped on the image groups, holding the mouse button on the target panel to
// compare, and keyboard shortcuts. Each goes the way its button goes.
#include <algorithm>

#include <QKeySequence>
#include <QShortcut>

#include "app/app.hpp"
#include "app/toolkit/file_drop.hpp"
#include "app/toolkit/framed_group.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/tooltips.hpp"

namespace lumarix {

namespace {

FramedGroup& group_named(QMainWindow& root, const char* name) {
    return *root.findChild<FramedGroup*>(QString::fromLatin1(name));
}

}  // namespace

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
    model_.status.say(language().hint_status(
        refusal == DropRefusal::several_files ? "drop_several" : "drop_not_file"));
}

void App::wire_gestures() {
    for (bool reference : {true, false}) {
        FramedGroup& group =
            group_named(root_, reference ? part_name::reference_group : part_name::target_group);
        new FileDropTarget(
            group, [&group](bool droppable) { group.set_highlighted(droppable); },
            [this, reference](const DropContent& content) { take_drop(content, reference); });
    }
    new HoldWatcher(
        *widgets.tgt_panel, [this] { panels_->begin_compare(images().tgt()); },
        [this] { panels_->end_compare(); });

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
        auto* shortcut = new QShortcut(&root_);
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
        button->setToolTip(shortcut_tip(keys, language()));
    }
    widgets.tgt_panel->setToolTip(language().hint("tip_compare"));
    label_save();
}

void App::label_save() {
    const auto shortcut = std::find_if(shortcut_keys_.begin(), shortcut_keys_.end(),
                                       [&](const auto& s) { return s.first == widgets.save_btn; });
    QString tip =
        shortcut == shortcut_keys_.end() ? QString() : shortcut_tip(shortcut->second, language());
    if (const QString saves = save_tip(images(), settings().match_params(), language());
        !saves.isEmpty()) {
        tip += QStringLiteral("\n") + saves;
    }
    widgets.save_btn->setToolTip(tip);
}

}  // namespace lumarix
