#include "app/window/tooltips.hpp"

#include "app/texts/text_fill.hpp"
#include "app/toolkit/bindings.hpp"
#include "app/window/setting_choices.hpp"

namespace lumarix {

QString shortcut_tip(const QKeySequence& keys, const Language& language) {
    return fill_text(language.hint("tip_shortcut"), {keys.toString(QKeySequence::NativeText)});
}

QString save_tip(const ImageSession& images, const Language& language) {
    if (const auto& params = images.full_result_params()) {
        QString tip = fill_text(language.hint("tip_saves_full"),
                                {profile_text_of(params->profile, language.lookup()),
                                 one_decimal(params->grain), one_decimal(params->structure)});
        if (params->edges == EdgeMode::wrapped) {
            tip += QStringLiteral(" ") + language.text("tileable") + '.';
        }
        return tip;
    }
    if (images.res().empty()) return {};
    return fill_text(language.hint("tip_saves_preview"),
                     {QString::number(images.res().cols()), QString::number(images.res().rows())});
}

}  // namespace lumarix
