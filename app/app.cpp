#include "app/app.hpp"

#include <algorithm>
#include <functional>
#include <iostream>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include "app/layout_parts.hpp"
#include "app/setting_values.hpp"
#include "app/texts.hpp"
#include "app/theme.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/plain_style.hpp"

namespace lumarix {

namespace {

// Calls back on the resize events of one window, not of the widgets inside it.
class ResizeWatcher : public QObject {
  public:
    ResizeWatcher(QWidget& window, std::function<void()> on_resize)
        : window_(window), on_resize_(std::move(on_resize)) {
        window_.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Resize) on_resize_();
        return false;
    }

  private:
    QWidget& window_;
    std::function<void()> on_resize_;
};

// The services asked for, the real ones where none is given.
PlatformServices completed(PlatformServices given, QWidget* parent) {
    if (!given.dialogs || !given.clipboard) {
        PlatformServices real = qt_platform_services(parent);
        if (!given.dialogs) given.dialogs = std::move(real.dialogs);
        if (!given.clipboard) given.clipboard = std::move(real.clipboard);
    }
    return given;
}

}  // namespace

QSize preview_box_for(QSize window) {
    const int width = window.width() / 2 - 30;
    const int height = window.height() - 260;
    return {std::max(400, width), std::max(300, height)};
}

App::App(QMainWindow& root_window, PlatformServices platform, RunWork full_run)
    : root(root_window),
      services(completed(std::move(platform), &root_window)),
      previews_([this] { _update_preview(); }),
      save_flow_(
          *services.dialogs,
          [this] {
              settings.status.set(_t("status_saving"));
              root.repaint();
          },
          std::cerr, std::cerr),
      runs_([this](RunNotice notice) { handle_run_notice(std::move(notice)); },
            full_run ? std::move(full_run) : RunWork(match_at_full_resolution)) {
    lang_code = "en";
    _update_title();
    root.resize(kInitialWindowSize);
    root.setMinimumSize(kMinimumWindowSize);
    root.setStyleSheet(
        QStringLiteral("QMainWindow { background-color: %1; }").arg(palette::bg_main));
    settings.grain_var.set(kDefaultGrainStrength);
    settings.structure_var.set(kDefaultStructureStrength);
    preview_max_size = kInitialPreviewBox;
    _setup_theme();
    _build_ui();
    _check_ready();
    resize_watcher_ = std::make_unique<ResizeWatcher>(root, [this] { _on_window_resize(); });
}

App::~App() = default;

QString App::_t(std::string_view key) const {
    return QString::fromStdString(lookup_text(LANG, lang_code, key));
}

TextLookup App::lookup() const {
    return [this](std::string_view key) { return _t(key); };
}

void App::_update_title() {
    root.setWindowTitle(_t("title"));
}

void App::_setup_theme() {
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        apply_theme(*application);
    }
}

void App::_build_ui() {
    const TextLookup t = lookup();

    auto* central = new QWidget;
    paint_plain(*central, "central", palette::bg_main);
    auto* rows = new QVBoxLayout(central);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    rows->addWidget(build_top_bar(t, widgets));
    rows->addWidget(build_separator());
    rows->addWidget(new MarginBox(build_preview_row(t, widgets), margins_xy(15, 15)), 1);
    rows->addWidget(
        new MarginBox(build_settings_group(t, settings, widgets), margins_lrtb(15, 15, 0, 15)));
    rows->addWidget(new MarginBox(build_action_row(t, widgets), margins_lrtb(15, 15, 0, 15)));
    settings.status.set(_t("status_ready"));
    rows->addWidget(new MarginBox(build_status_line(settings), margins_lrtb(0, 0, 0, 10)), 0,
                    Qt::AlignHCenter);
    root.setCentralWidget(central);

    widgets.save_btn->setEnabled(false);
    widgets.quality_frame->hide();
    wire_commands();
    wire_gestures();
}

void App::wire_commands() {
    auto on_click = [](QPushButton* button, auto command) {
        QObject::connect(button, &QPushButton::clicked, button, command);
    };
    auto* contacts = root.findChild<ThemedButton*>(part_name::contacts_button);
    on_click(contacts, [this] { _show_contacts(); });
    on_click(widgets.lang_btn, [this] { _toggle_language(); });
    on_click(widgets.btn_load_src, [this] { _load_src(); });
    on_click(widgets.btn_load_tgt, [this] { _load_tgt(); });
    on_click(widgets.proc_btn, [this] { _run_full_process(); });
    on_click(widgets.save_btn, [this] { _save(); });
    on_click(widgets.clear_btn, [this] { _clear_all(); });
    on_click(widgets.reset_btn, [this] { _reset_defaults(); });
    for (ValueSlider* strength : {widgets.grain_slider, widgets.structure_slider}) {
        QObject::connect(strength, &ValueSlider::userMoved, strength,
                         [this](double) { _on_slider_change(); });
    }
    QObject::connect(widgets.format_combo, &ChoiceBox::chosen, widgets.format_combo,
                     [this](const QString&) { _on_format_change(); });
    // Toggling wrapped edges changes the result as a strength does.
    QObject::connect(widgets.tileable_check, &QCheckBox::clicked, widgets.tileable_check,
                     [this](bool) { _on_slider_change(); });
}

void App::_check_ready() {
    widgets.proc_btn->setEnabled(images.both_loaded());
}

void App::show_blank(QLabel& panel) {
    panel.clear();
    if (&panel == widgets.tgt_panel) {
        target_panel_image_ = RgbImage();
        comparing_ = false;
    }
    paint_plain(panel, panel.objectName(), palette::image_area);
}

void App::_clear_all() {
    previews_.cancel();
    images.clear();
    runs_.stop_runs_before();  // none of them can be shown any more
    show_blank(*widgets.src_panel);
    show_blank(*widgets.tgt_panel);
    widgets.proc_btn->setEnabled(false);
    widgets.save_btn->setEnabled(false);
    label_save();
    settings.status.set(_t("status_cleared"));
}

void App::_reset_defaults() {
    settings.grain_var.set(kDefaultGrainStrength);
    settings.structure_var.set(kDefaultStructureStrength);
    settings.cs_var.set(_t("profile_srgb"));
    settings.bit_var.set(_t("bit_8"));
    settings.format_var.set(_t("ext_png"));
    settings.quality_var.set(kDefaultJpegQuality);
    settings.tileable_var.set(false);
    _on_format_change();
    settings.status.set(_t("status_reset"));
    if (images.both_loaded()) _on_slider_change();
}

void App::_on_format_change() {
    const FormatRecord& record = format_record_of(settings.format_var.get(), lookup());
    widgets.quality_frame->setVisible(record.quality_setting);
    if (record.supports_16bit) {
        widgets.bit_combo->set_choices({_t("bit_8"), _t("bit_16")});
    } else {
        widgets.bit_combo->set_choices({_t("bit_8")});
        settings.bit_var.set(_t("bit_8"));
    }
}

}  // namespace lumarix
