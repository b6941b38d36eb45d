// App: loading the reference and the target, and fitting images into the panels.
#include <variant>

#include "app/app.hpp"
#include "app/display_fit.hpp"
#include "app/image_loading.hpp"
#include "app/text_fill.hpp"

namespace lumarix {

std::optional<RgbImage> App::decode_or_say_why(const QString& path) {
    LoadOutcome outcome = decode_for_loading(path);
    if (auto* loaded = std::get_if<LoadedImage>(&outcome)) return std::move(loaded->image);
    const auto& failed = std::get<LoadFailed>(outcome);
    say("error_generic", {failed.file_name + QStringLiteral(": ") + failed.reason});
    return std::nullopt;
}

void App::say_loaded(std::string key, const RgbImage& image) {
    say(std::move(key), {QString::number(image.cols()), QString::number(image.rows())});
}

void App::_load_src() {
    const QString path = services.dialogs->open_file(image_open_filter(_t("filetypes")));
    if (!path.isEmpty()) load_src_from(path);
}

void App::_load_tgt() {
    const QString path = services.dialogs->open_file(image_open_filter(_t("filetypes")));
    if (!path.isEmpty()) load_tgt_from(path);
}

bool App::load_src_from(const QString& path) {
    std::optional<RgbImage> decoded = decode_or_say_why(path);
    if (!decoded) return false;
    images.load_reference(std::move(*decoded));
    _show(images.src(), *widgets.src_panel);
    say_loaded("status_ref_loaded", images.src());
    _check_ready();
    return true;
}

bool App::load_tgt_from(const QString& path) {
    std::optional<RgbImage> decoded = decode_or_say_why(path);
    if (!decoded) return false;
    images.load_target(std::move(*decoded), path);
    runs_.stop_runs_before();  // their results belong to the previous target
    _show(images.tgt(), *widgets.tgt_panel);
    widgets.save_btn->setEnabled(false);
    label_save();
    say_loaded("status_tgt_loaded", images.tgt());
    _check_ready();
    _on_slider_change();
    return true;
}

void App::open_files(const QString& reference, const QString& target) {
    std::optional<StatusText> failure;
    if (!reference.isEmpty() && !load_src_from(reference)) failure = settings.status.said();
    if (!target.isEmpty() && !load_tgt_from(target) && !failure) failure = settings.status.said();
    if (failure) settings.status.say(*failure);
}

void App::_show(const RgbImage& image, QLabel& panel) {
    show_fitted(panel, image, preview_max_size);
    if (&panel == widgets.tgt_panel) {
        target_panel_image_ = image;
        comparing_ = false;
    }
}

void App::_on_window_resize() {
    preview_max_size = preview_box_for(root.size());
    if (!images.src().empty()) _show(images.src(), *widgets.src_panel);
    for (const RgbImage* shown : {&images.full_res_result(), &images.res(), &images.tgt()}) {
        if (!shown->empty()) {
            _show(*shown, *widgets.tgt_panel);
            break;
        }
    }
}

}  // namespace lumarix
