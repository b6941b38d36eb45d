/*
 * Fills sentence patterns of the current language with values to make tooltip strings. The save
 * tip is built in two stages: the settings go into one string, to which the regions and the
 * tileable note are appended after commas when they apply, and that string becomes the last value
 * of an outer sentence.
 */
#include "app/window/tooltips.hpp"

#include <cmath>

#include "app/texts/text_fill.hpp"
#include "app/toolkit/bindings.hpp"
#include "app/window/setting_choices.hpp"

namespace lumarix {

QString shortcut_tip(const QKeySequence& keys, const Language& language) {
    return fill_text(language.hint("tip_shortcut"), {keys.toString(QKeySequence::NativeText)});
}

QString save_tip(const ImageSession& images, const MatchParams& shown, const Language& language) {
    if (!images.both_loaded()) return {};
    const TextLookup t = language.lookup();
    // Strength is a fraction shown as a percentage. It is rounded because 0.29 * 100.0 lands just
    // below 29 in binary, and a plain cast would show 28.
    QString settings = fill_text(
        language.hint("tip_settings"),
        {profile_text_of(shown.profile, t), one_decimal(shown.grain), one_decimal(shown.structure),
         whole_percent(static_cast<int>(std::lround(shown.strength * 100.0))),
         t(channels_text_key(shown.channels)), t(method_text_key(shown.method)),
         t(gamut_text_key(shown.gamut))});
    const auto region_text = [&](const QString& pattern, const std::optional<PixelRect>& region) {
        if (!region) return;
        settings +=
            QStringLiteral(", ") +
            fill_text(pattern, {QString::number(region->width), QString::number(region->height),
                                QString::number(region->x), QString::number(region->y)});
    };
    region_text(language.hint("tip_reference_region_in"), shown.reference_area.region);
    region_text(language.hint("tip_target_region_in"), shown.target_area.region);
    if (shown.edges == EdgeMode::wrapped) settings += QStringLiteral(", ") + t("tileable");
    // One test picks both the sentence and the image measured; until a matching result is held,
    // the target supplies the size.
    const bool held = images.full_result_current(shown);
    const RgbImage& full = held ? images.full_res_result() : images.tgt();
    return fill_text(language.hint(held ? "tip_saves_full" : "tip_saves_after_run"),
                     {QString::number(full.cols()), QString::number(full.rows()), settings});
}

}  // namespace lumarix
