// App: loading the reference and the target, and fitting images into the panels.
#include <variant>

#include "app/app.hpp"
#include "app/display_fit.hpp"
#include "app/image_loading.hpp"
#include "app/text_fill.hpp"

namespace lumarix {

std::optional<RgbImage> App::pick_image() {
    LoadOutcome outcome = choose_and_decode(*services.dialogs, image_open_filter(_t("filetypes")));
    if (auto* loaded = std::get_if<LoadedImage>(&outcome)) return std::move(loaded->image);
    if (auto* failed = std::get_if<LoadFailed>(&outcome)) {
        settings.status.set(fill_text(_t("error_generic"),
                                      {failed->file_name + QStringLiteral(": ") + failed->reason}));
    }
    return std::nullopt;
}

QString App::loaded_text(std::string_view key, const RgbImage& image) const {
    return fill_text(_t(key), {QString::number(image.cols()), QString::number(image.rows())});
}

void App::_load_src() {
    std::optional<RgbImage> picked = pick_image();
    if (!picked) return;
    images.load_reference(std::move(*picked));
    _show(images.src(), *widgets.src_panel);
    settings.status.set(loaded_text("status_ref_loaded", images.src()));
    _check_ready();
}

void App::_load_tgt() {
    std::optional<RgbImage> picked = pick_image();
    if (!picked) return;
    images.load_target(std::move(*picked));
    runs_.stop_runs_before();  // their results belong to the previous target
    _show(images.tgt(), *widgets.tgt_panel);
    widgets.save_btn->setEnabled(false);
    settings.status.set(loaded_text("status_tgt_loaded", images.tgt()));
    _check_ready();
    _on_slider_change();
}

void App::_show(const RgbImage& image, QLabel& panel) {
    show_fitted(panel, image, preview_max_size);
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
