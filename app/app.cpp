// App: building the main window and wiring its controls, the commands that
// change the settings, the language and the contacts window.
#include "app/app.hpp"

#include <functional>
#include <iostream>
#include <stdexcept>
#include <utility>

#include <QApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QVBoxLayout>

#include "app/toolkit/close_guard.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/paint_now.hpp"
#include "app/toolkit/plain_style.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/setting_choices.hpp"
#include "app/window/theme.hpp"
#include "export/alpha_encoding.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

namespace {

// Makes `layout` and the layouts and widget items in it ask their contents for
// their sizes again.
void forget_sizes(QLayout& layout) {
    // Recurses into an inner layout before the outer one is invalidated, so by the time `layout`
    // drops its own cached size nothing below it still holds an old one. A row inside a column is
    // cleared first, then the column.
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QLayout* inner = item->layout()) {
            forget_sizes(*inner);
        } else {
            item->invalidate();
        }
    }
    layout.invalidate();
}

// The services asked for, the real ones where none is given.
PlatformServices completed(PlatformServices given, QWidget* parent) {
    // The real services are built only when at least one is missing, and only the missing one is
    // taken from them: a caller that gives its own dialogs keeps them and receives the real
    // clipboard.
    if (!given.dialogs || !given.clipboard) {
        PlatformServices real = qt_platform_services(parent);
        if (!given.dialogs) given.dialogs = std::move(real.dialogs);
        if (!given.clipboard) given.clipboard = std::move(real.clipboard);
    }
    return given;
}

// A widget of the main window that the controller does not keep, by its name.
template <typename Widget>
Widget& part_of(QMainWindow& root, const char* name) {
    // The search goes through all descendants of `root`, so it finds a part only once the central
    // widget holding it has been set. A missing name throws here at once rather than leaving a
    // null widget to be used later.
    auto* widget = root.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget) throw std::logic_error(std::string("the main window has no ") + name);
    return *widget;
}

}  // namespace

App::App(QMainWindow& root, AppModel& model, PlatformServices platform, RunWork full_run)
    : root_(root),
      model_(model),
      services_(completed(std::move(platform), &root)),
      previews_([this] { _update_preview(); }),
      save_flow_(
          *services_.dialogs,
          [this] {
              say("status_saving");
              paint_status();
          },
          std::cerr, std::cerr),
      look_files_(*services_.dialogs),
      runs_([this](RunNotice notice) { handle_run_notice(std::move(notice)); },
            full_run ? std::move(full_run) : RunWork(match_at_full_resolution)) {
    _update_title();
    root_.resize(kInitialWindowSize);
    if (const QByteArray geometry = places_.window_geometry(); !geometry.isEmpty()) {
        root_.restoreGeometry(geometry);
    }
    close_guard_ = new CloseGuard(root_, [this] { return may_close(); });
    root_.setStyleSheet(
        QStringLiteral("QMainWindow { background-color: %1; }").arg(palette::bg_main));
    _setup_theme();
    _build_ui();
    update_minimum_size();
    _check_ready();
}

void App::update_minimum_size() {
    root_.ensurePolished();  // the theme's fonts and margins count
    // Layouts keep the sizes their items asked for; after new texts every one of
    // them asks afresh, innermost first.
    const QList<QWidget*> parts = root_.findChildren<QWidget*>();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        (*part)->updateGeometry();  // what its place in the layout around it holds
        if (QLayout* layout = (*part)->layout()) forget_sizes(*layout);
    }
    // `expandedTo` takes the larger value of each dimension separately: if the rows ask for 1180
    // by 600, the minimum becomes 1180 by 650.
    root_.setMinimumSize(kMinimumWindowSize.expandedTo(root_.centralWidget()->minimumSizeHint()));
}

App::~App() {
    delete close_guard_;  // a close after this one closes as any window does
}

QString App::_t(std::string_view key) const {
    return model_.language.text(key);
}

void App::say(std::string key, QStringList values) {
    model_.status.say(language().status(std::move(key), std::move(values)));
}

void App::paint_status() {
    paint_now(*widgets.status_lbl);
}

void App::_update_title() {
    root_.setWindowTitle(_t("title"));
}

void App::_setup_theme() {
    // The cast gives null when the running application object is not a QApplication; the theme is
    // then left out and the window is still built.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        apply_theme(*application);
    }
}

void App::_build_ui() {
    const TextLookup t = language().lookup();

    auto* central = new QWidget;
    paint_plain(*central, "central", palette::bg_main);
    auto* rows = new QVBoxLayout(central);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    QFrame* top_bar = build_top_bar(t, widgets);
    // After the title, where the bar is empty: hidden, it takes no room, and shown
    // it never moves the rows below.
    progress_ = new ProgressStrip;
    static_cast<QBoxLayout*>(top_bar->layout())->insertWidget(1, progress_, 1, Qt::AlignVCenter);
    rows->addWidget(top_bar);
    rows->addWidget(build_separator());
    rows->addWidget(new MarginBox(build_preview_row(t, widgets), margins_xy(15, 15)), 1);
    rows->addWidget(
        new MarginBox(build_settings_group(t, settings(), widgets), margins_lrtb(15, 15, 0, 15)));
    rows->addWidget(new MarginBox(build_action_row(t, widgets), margins_lrtb(15, 15, 0, 15)));
    say("status_ready");
    rows->addWidget(
        new MarginBox(build_status_line(model_.status, widgets), margins_lrtb(0, 0, 0, 10)), 0,
        Qt::AlignHCenter);
    root_.setCentralWidget(central);
    panels_.emplace(*widgets.src_panel, *widgets.tgt_panel);

    widgets.save_btn->setEnabled(false);
    widgets.quality_frame->hide();
    wire_commands();
    wire_gestures();
}

void App::wire_commands() {
    auto on_click = [](QPushButton* button, auto command) {
        QObject::connect(button, &QPushButton::clicked, button, command);
    };
    on_click(&part_of<ThemedButton>(root_, part_name::contacts_button),
             [this] { _show_contacts(); });
    on_click(widgets.lang_btn, [this] { _toggle_language(); });
    on_click(widgets.btn_load_src, [this] { _load_src(); });
    on_click(widgets.btn_load_tgt, [this] { _load_tgt(); });
    on_click(widgets.proc_btn, [this] { _run_full_process(); });
    on_click(widgets.save_btn, [this] { _save(); });
    on_click(widgets.save_look_btn, [this] { _save_look(); });
    on_click(widgets.load_look_btn, [this] { _load_look(); });
    on_click(widgets.clear_btn, [this] { _clear_all(); });
    on_click(widgets.reset_btn, [this] { _reset_defaults(); });
    for (ValueSlider* strength :
         {widgets.grain_slider, widgets.structure_slider, widgets.strength_slider}) {
        QObject::connect(strength, &ValueSlider::userMoved, strength,
                         [this](double) { _on_slider_change(); });
    }
    QObject::connect(widgets.format_combo, &ChoiceBox::chosen, widgets.format_combo,
                     [this](const QVariant&) {
                         _on_format_change();
                         warn_if_profile_lost();
                         warn_if_alpha_lost();
                     });
    // A new working profile converts the images whose files carry one afresh.
    QObject::connect(widgets.cs_combo, &ChoiceBox::chosen, widgets.cs_combo,
                     [this](const QVariant&) { _on_profile_change(); });
    // How the match is made changes the result as a strength does.
    for (ChoiceBox* choice : {widgets.channels_combo, widgets.method_combo, widgets.gamut_combo}) {
        QObject::connect(choice, &ChoiceBox::chosen, choice,
                         [this](const QVariant&) { _on_slider_change(); });
    }
    for (auto* region : {&settings().reference_region_var, &settings().target_region_var}) {
        region->observe([this](const std::optional<PixelRect>&) { mark_regions(); });
    }
    // Toggling wrapped edges changes the result as a strength does.
    QObject::connect(widgets.tileable_check, &QCheckBox::clicked, widgets.tileable_check,
                     [this](bool) { _on_slider_change(); });
}

void App::_check_ready() {
    widgets.proc_btn->setEnabled(images().both_loaded());
    widgets.save_look_btn->setEnabled(images().has_reference());
}

void App::_clear_all() {
    if (!keep_or_save_result(language().hint("unsaved_clear"))) return;
    drop_load(true);  // what they bring can no longer be shown
    drop_load(false);
    previews_.cancel();
    images().clear();
    target_on_board_ = RgbImage();  // its memory goes with the target's
    settings().reference_region_var.set(std::nullopt);
    settings().target_region_var.set(std::nullopt);
    runs_.stop_runs_before();  // none of them can be shown any more
    pending_save_.reset();
    newest_run_.reset();
    panels_->blank_reference();
    panels_->blank_target();
    target_shown_ = TargetShown::nothing;
    hold_look_profile();
    _check_ready();
    save_allowed_ = false;
    update_save_button();
    label_save();
    label_panels();
    say("status_cleared");
}

void App::_reset_defaults() {
    settings().reset_to_defaults();
    hold_look_profile();
    _on_format_change();
    say("status_reset");
    bring_images_to_profile();
    _on_slider_change();
}

void App::_on_format_change() {
    const FormatRecord& record = format_record_of(settings().format_var.get());
    widgets.quality_frame->setVisible(record.quality_setting);
    widgets.bit_combo->set_choices(bit_depth_choices(record, language().lookup()));
    // Runs after the choices were replaced, so a 16-bit choice left from the previous format falls
    // back to 8 bits when the new format cannot hold it.
    if (!record.supports_16bit) settings().bit_var.set(kEightBits);
}

void App::_on_profile_change() {
    bring_images_to_profile();
    warn_if_profile_lost();
    _on_slider_change();
}

void App::warn_if_profile_lost() {
    const FileType format = settings().format_var.get();
    const Profile profile = settings().cs_var.get();
    if (!profile_lost_in(format, profile)) return;
    say("warn_profile_lost", {QString::fromUtf8(type_name(format).data(),
                                                static_cast<qsizetype>(type_name(format).size())),
                              profile_text_of(profile, language().lookup())});
}

void App::warn_if_alpha_lost() {
    const FileType format = settings().format_var.get();
    if (!images().tgt_alpha().plane || format_holds_alpha(format)) return;
    say("warn_alpha_lost", {QString::fromUtf8(type_name(format).data(),
                                              static_cast<qsizetype>(type_name(format).size()))});
}

void App::_toggle_language() {
    // Has to come first, as every text set below is looked up in the language current at that
    // moment.
    language().toggle();
    _update_title();
    _rebuild_ui_texts();
    // The bit-depth choices take the new language's texts; a chosen depth the
    // format allows stays chosen.
    _on_format_change();
    widgets.tileable_check->setText(_t("tileable"));
    label_gestures();
    label_panels();
    update_minimum_size();  // the new texts' widths
}

void App::_rebuild_ui_texts() {
    widgets.lang_btn->setText(_t("lang"));
    part_of<ThemedButton>(root_, part_name::contacts_button).setText(_t("contacts"));
    part_of<FramedGroup>(root_, part_name::reference_group).set_title(_t("ref_title"));
    part_of<FramedGroup>(root_, part_name::target_group).set_title(_t("tgt_title"));
    part_of<FramedGroup>(root_, part_name::settings_group).set_title(_t("settings"));
    widgets.btn_load_src->setText(_t("btn_load_ref"));
    widgets.btn_load_tgt->setText(_t("btn_load_tgt"));
    widgets.proc_btn->setText(_t("btn_process"));
    widgets.save_btn->setText(_t("btn_save"));
    widgets.save_look_btn->setText(_t("btn_save_look"));
    widgets.load_look_btn->setText(_t("btn_load_look"));
    widgets.clear_btn->setText(_t("btn_clear"));
    widgets.reset_btn->setText(_t("btn_reset"));
    model_.status.language_switched(language().code());
    show_latest_step();
}

void App::_show_contacts() {
    contacts_window_.hold(
        new ContactsWindow(root_, language().lookup(), *services_.clipboard, *services_.dialogs));
}

}  // namespace lumarix
