// App: what a desktop image tool is expected to take besides its buttons: files
// dropped on the image groups, holding the mouse button on the target panel to
// compare, and keyboard shortcuts. Each goes the way its button goes.
#include <algorithm>

#include <QKeySequence>
#include <QShortcut>

#include "app/app.hpp"
#include "app/toolkit/file_drop.hpp"
#include "app/toolkit/framed_group.hpp"
#include "app/window/display_fit.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/region_picker.hpp"
#include "app/window/tooltips.hpp"

namespace lumarix {

namespace {

// The name must be the object name of a FramedGroup somewhere below root: findChild searches all
// descendants, and its result is dereferenced without a check, so a renamed group has to be
// renamed in part_name as well.
FramedGroup& group_named(QMainWindow& root, const char* name) {
    return *root.findChild<FramedGroup*>(QString::fromLatin1(name));
}

}  // namespace

// Content holds either a file or a refusal, which is why std::get can follow the failed get_if. A
// file goes straight to load_src_from or load_tgt_from, the same functions the load buttons reach
// once their dialog has given a path. A refusal changes no image and only puts a hint on the
// status line.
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
        // The callbacks outlive this loop, so reference is captured by value. Capturing group by
        // reference is fine because it names the widget itself and not a loop variable.
        new FileDropTarget(
            group, [&group](bool droppable) { group.set_highlighted(droppable); },
            [this, reference](const DropContent& content) { take_drop(content, reference); });
    }
    // A drag on a panel chooses its image's statistics region; a press without
    // moving on the target panel compares while held; the right button clears.
    for (bool reference : {true, false}) {
        if (reference && images().look()) return;  // a look's swatch has no pixels of the reference
        ImagePanel& panel = reference ? *widgets.src_panel : *widgets.tgt_panel;
        RegionGestures gestures{
            .pressed = {},
            .released = {},
            .dragged = [this, reference](QRect on_panel) { choose_region(reference, on_panel); },
            .cleared = [this, reference] { clear_regions(reference, !reference); },
        };
        // Only the target panel gets press and release handlers. Those of the reference panel stay
        // empty, so a press there does nothing until it becomes a drag.
        if (!reference) {
            gestures.pressed = [this] { panels_->begin_compare(target_on_board()); };
            gestures.released = [this] { panels_->end_compare(); };
        }
        new RegionPicker(panel, std::move(gestures));
    }
    // Ctrl+= stands beside the platform's zoom-in keys because on many keyboards plus is the
    // shifted equals key, and the user would otherwise have to hold Shift too.
    const struct {
        QList<QKeySequence> keys;
        ZoomCommand command;
    } zooms[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_0)}, ZoomCommand::fit},
        {{QKeySequence(Qt::CTRL | Qt::Key_1)}, ZoomCommand::actual_size},
        {{QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         ZoomCommand::zoom_in},
        {{QKeySequence(QKeySequence::ZoomOut)}, ZoomCommand::zoom_out},
    };
    for (const auto& z : zooms) {
        auto* shortcut = new QShortcut(&root_);
        shortcut->setKeys(z.keys);
        // The command is copied into the lambda: the table is a local array and is gone when the
        // shortcut fires.
        QObject::connect(shortcut, &QShortcut::activated, &root_,
                         [this, command = z.command] { panels_->zoom(command); });
    }
    // Escape clears the regions of both images, whereas the right button clears only that of the
    // panel it was pressed on.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &root_);
    QObject::connect(escape, &QShortcut::activated, &root_, [this] { clear_regions(true, true); });

    // Qt tells Return on the main keyboard from Enter on the keypad, so both are listed for the
    // process button.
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
            // The shortcut belongs to the window and fires whatever state the button is in. This
            // test keeps the keyboard from starting something the button currently forbids, such
            // as a save while another is pending.
            if (button->isEnabled()) button->click();
        });
        // The first key sequence is the one the tooltip names, so the process button shows
        // Ctrl+Return and not Ctrl+Enter. Each list in the table therefore needs at least one
        // entry.
        shortcut_keys_.push_back({button, s.keys.front()});
    }
    // Comes last because the tooltips are built from shortcut_keys_, which the loop above has just
    // filled.
    label_gestures();
}

// Sets each text anew from the current language, so it can be called again whenever the language
// changes. The loop also gives the save button a plain shortcut tip, which label_save at the end
// replaces with the fuller one.
void App::label_gestures() {
    for (const auto& [button, keys] : shortcut_keys_) {
        button->setToolTip(shortcut_tip(keys, language()));
    }
    widgets.tgt_panel->setToolTip(language().hint("tip_compare") + QStringLiteral("\n") +
                                  language().hint("tip_target_region") + QStringLiteral("\n") +
                                  language().hint("tip_zoom"));
    widgets.src_panel->setToolTip(language().hint("tip_reference_region") + QStringLiteral("\n") +
                                  language().hint("tip_zoom"));
    panels_->set_texts({
        .panel = {.preview = language().hint("view_preview"),
                  .before = language().hint("view_before"),
                  .after = language().hint("view_after")},
        .split = language().hint("view_split"),
        .split_tip = language().hint("tip_split"),
        .link = language().hint("view_link"),
        .link_tip = language().hint("tip_link"),
    });
    widgets.strength_slider->setToolTip(language().hint("tip_strength"));
    widgets.channels_combo->setToolTip(language().hint("tip_channels"));
    widgets.method_combo->setToolTip(language().hint("tip_method"));
    widgets.gamut_combo->setToolTip(language().hint("tip_gamut"));
    widgets.save_look_btn->setToolTip(language().hint("tip_save_look"));
    widgets.load_look_btn->setToolTip(language().hint("tip_load_look"));
    label_save();
}

// Turns a drag in panel coordinates into a region in image pixels, stores it in the setting of
// that side and lets _on_slider_change refresh labels and schedule a preview. On a panel 400 wide,
// a drag from x = 350 out to x = 500 is first cut off at the panel's edge.
void App::choose_region(bool reference, QRect on_panel) {
    if (reference && images().look()) return;  // a look's swatch has no pixels of the reference
    ImagePanel& panel = reference ? *widgets.src_panel : *widgets.tgt_panel;
    const RgbImage& image = reference ? images().src() : images().tgt();
    // Only what is seen of the picture, at any zoom.
    const std::optional<PixelRect> region = image_region_of(
        on_panel.intersected(panel.rect()), panel.picture_rect(), {image.cols(), image.rows()});
    // A drag that yields no region leaves the one chosen earlier as it was.
    if (!region) return;
    (reference ? settings().reference_region_var : settings().target_region_var).set(region);
    _on_slider_change();
}

// A side that is not asked for enters the loop as a null pointer and is skipped, as is a side with
// no region set. Pressing Escape with nothing chosen therefore schedules no new preview.
void App::clear_regions(bool reference, bool target) {
    bool changed = false;
    for (auto* region : {reference ? &settings().reference_region_var : nullptr,
                         target ? &settings().target_region_var : nullptr}) {
        if (!region || !region->get()) continue;
        region->set(std::nullopt);
        changed = true;
    }
    if (changed) _on_slider_change();
}

void App::mark_regions() {
    // The image size goes along with the region because the region is in image pixels, while the
    // panel draws the picture at its own zoom.
    widgets.src_panel->set_region(settings().reference_region_var.get(),
                                  {images().src().cols(), images().src().rows()});
    widgets.tgt_panel->set_region(settings().target_region_var.get(),
                                  {images().tgt().cols(), images().tgt().rows()});
}

// The tip has the shortcut first and, when save_tip has something to say, a second line about what
// would be saved. That line depends on the settings and on the results held, so this runs again
// after setting changes, loads, previews and full runs.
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
