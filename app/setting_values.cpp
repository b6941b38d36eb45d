/*
 * Maps control texts to typed values by exact comparison with the texts t returns, so t must
 * answer in the language the control's text was shown in.
 */
#include "app/setting_values.hpp"

namespace lumarix {

Profile profile_of(const QString& shown, const TextLookup& t) {
    if (shown == t("profile_adobe")) return Profile::AdobeRGB;
    if (shown == t("profile_prophoto")) return Profile::ProPhoto;
    return Profile::sRGB;
}

QString profile_text_of(Profile profile, const TextLookup& t) {
    // Without a default case, a compiler can warn when a Profile value is added and not handled.
    switch (profile) {
        case Profile::AdobeRGB:
            return t("profile_adobe");
        case Profile::ProPhoto:
            return t("profile_prophoto");
        case Profile::sRGB:
            break;
    }
    return t("profile_srgb");
}

const FormatRecord& format_record_of(const QString& shown, const TextLookup& t) {
    // Order matters: labels is filled by position as png, jpg, tif, tga, bmp. The strings are
    // named so that they last until the lookup ends.
    const std::string texts[] = {t("ext_png").toStdString(), t("ext_jpg").toStdString(),
                                 t("ext_tif").toStdString(), t("ext_tga").toStdString(),
                                 t("ext_bmp").toStdString()};
    const FormatLabels labels{texts[0], texts[1], texts[2], texts[3], texts[4]};
    return lookup_format(shown.toStdString(), labels);
}

bool wants_16bit(const QString& shown, const TextLookup& t) {
    return shown == t("bit_16");
}

}  // namespace lumarix
