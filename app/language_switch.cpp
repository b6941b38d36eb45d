#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/layout_parts.hpp"
#include "app/toolkit/framed_group.hpp"
#include "app/toolkit/themed_button.hpp"

namespace lumarix {

namespace {

// A widget of the main window that the controller does not keep, by its name.
template <typename Widget>
Widget& part_of(QMainWindow& root, const char* name) {
    auto* widget = root.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget) throw std::logic_error(std::string("the main window has no ") + name);
    return *widget;
}

}  // namespace

void App::_toggle_language() {
    lang_code = lang_code == "en" ? "ru" : "en";
    _update_title();
    _rebuild_ui_texts();
    // The bit-depth choices take the new language's texts; a chosen depth the
    // format allows stays chosen.
    _on_format_change();
    widgets.tileable_check->setText(_t("tileable"));
    label_gestures();
}

void App::_rebuild_ui_texts() {
    widgets.lang_btn->setText(_t("lang"));
    part_of<ThemedButton>(root, part_name::contacts_button).setText(_t("contacts"));
    part_of<FramedGroup>(root, part_name::reference_group).set_title(_t("ref_title"));
    part_of<FramedGroup>(root, part_name::target_group).set_title(_t("tgt_title"));
    part_of<FramedGroup>(root, part_name::settings_group).set_title(_t("settings"));
    widgets.btn_load_src->setText(_t("btn_load_ref"));
    widgets.btn_load_tgt->setText(_t("btn_load_tgt"));
    widgets.proc_btn->setText(_t("btn_process"));
    widgets.save_btn->setText(_t("btn_save"));
    widgets.clear_btn->setText(_t("btn_clear"));
    widgets.reset_btn->setText(_t("btn_reset"));
    settings.status.language_switched(lang_code);
}

}  // namespace lumarix
