#include "app/window/tooltips.hpp"

#include "app/texts/text_fill.hpp"
#include "app/toolkit/bindings.hpp"
#include "app/window/setting_choices.hpp"

namespace lumarix {

QString shortcut_tip(const QKeySequence& keys, const Language& language) {
    return fill_text(language.hint("tip_shortcut"), {keys.toString(QKeySequence::NativeText)});
}

QString save_tip(const ImageSession& images, const MatchParams& shown, const Language& language) {
    if (!images.both_loaded()) return {};
    QString settings = fill_text(language.hint("tip_settings"),
                                 {profile_text_of(shown.profile, language.lookup()),
                                  one_decimal(shown.grain), one_decimal(shown.structure)});
    if (shown.edges == EdgeMode::wrapped)
        settings += QStringLiteral(", ") + language.text("tileable");
    const bool held = images.full_result_current(shown);
    const RgbImage& full = held ? images.full_res_result() : images.tgt();
    return fill_text(language.hint(held ? "tip_saves_full" : "tip_saves_after_run"),
                     {QString::number(full.cols()), QString::number(full.rows()), settings});
}

}  // namespace lumarix
