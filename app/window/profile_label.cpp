/*
 * Turns what is known of an image's colour profile into one line of text and shows it in the
 * label. The wording comes from a chain of tests in which the first match wins. Each call replaces
 * the whole text.
 */
#include "app/window/profile_label.hpp"

#include "app/texts/text_fill.hpp"
#include "app/window/setting_choices.hpp"

namespace lumarix {

QString profile_note(const InputColour& colour, Profile working, const TextLookup& t) {
    const QString profile = profile_text_of(working, t);
    const QString carried = QString::fromStdString(colour.carried);
    if (colour.carried.empty()) return fill_text(t("profile_untagged"), {profile});
    // Tested before the converted flag, so an image with both set gets the ignored text.
    if (!colour.ignored.empty()) {
        return fill_text(t("profile_ignored"),
                         {carried, QString::fromStdString(colour.ignored), profile});
    }
    if (colour.converted) return fill_text(t("profile_converted"), {carried, profile});
    return fill_text(t("profile_same"), {carried, profile});
}

void ProfileLabel::show_colour(const InputColour& colour, Profile working, const TextLookup& t) {
    set_text(profile_note(colour, working, t));
}

void ProfileLabel::show_look(Profile profile, const TextLookup& t) {
    set_text(fill_text(t("profile_look"), {profile_text_of(profile, t)}));
}

void ProfileLabel::show_nothing() {
    set_text({});
}

}  // namespace lumarix
