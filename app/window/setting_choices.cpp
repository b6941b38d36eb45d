/*
 * Maps typed setting values to text keys, and builds drop-down entries that pair the looked-up
 * text with the value wrapped by choice_value. The entries are made afresh from the given
 * TextLookup at each call, so another language needs new lists while the values stay the same. The
 * arrays below fix the order of their entries; the formats follow the FORMATS table instead.
 */
#include "app/window/setting_choices.hpp"

#include "app/toolkit/bindings.hpp"

namespace lumarix {

namespace {

// A new enumerator needs two edits: an entry in its array, or it is not offered, and a case in its
// key function, or it is shown with the text of the fallback.
constexpr Profile kProfiles[] = {Profile::sRGB, Profile::AdobeRGB, Profile::ProPhoto};
constexpr MatchChannels kChannels[] = {MatchChannels::all, MatchChannels::lightness,
                                       MatchChannels::colour};
constexpr MatchMethod kMethods[] = {MatchMethod::mean_deviation, MatchMethod::histogram,
                                    MatchMethod::linear};
constexpr GamutHandling kGamuts[] = {GamutHandling::clip, GamutHandling::fit};

// The array is taken by reference so that its length N is deduced. T must come out the same from
// the array and from the key function, so a key function for another enum does not compile.
template <typename T, std::size_t N>
QList<Choice> choices_of(const T (&values)[N], std::string_view (*key)(T), const TextLookup& t) {
    QList<Choice> choices;
    for (T value : values) choices.push_back({t(key(value)), choice_value(value)});
    return choices;
}

}  // namespace

// The sRGB case leaves the switch for the last return, which also answers a value outside the
// enum. Without a default label, the compiler can warn about an enumerator that has no case. The
// format, channels and method functions are built the same way.
std::string_view profile_text_key(Profile profile) {
    switch (profile) {
        case Profile::AdobeRGB:
            return "profile_adobe";
        case Profile::ProPhoto:
            return "profile_prophoto";
        case Profile::sRGB:
            break;
    }
    return "profile_srgb";
}

std::string_view format_text_key(FileType type) {
    switch (type) {
        case FileType::JPEG:
            return "ext_jpg";
        case FileType::TIFF:
            return "ext_tif";
        case FileType::TGA:
            return "ext_tga";
        case FileType::BMP:
            return "ext_bmp";
        case FileType::PNG:
            break;
    }
    return "ext_png";
}

std::string_view channels_text_key(MatchChannels channels) {
    switch (channels) {
        case MatchChannels::lightness:
            return "channels_lightness";
        case MatchChannels::colour:
            return "channels_colour";
        case MatchChannels::all:
            break;
    }
    return "channels_all";
}

std::string_view method_text_key(MatchMethod method) {
    switch (method) {
        case MatchMethod::histogram:
            return "method_histogram";
        case MatchMethod::linear:
            return "method_linear";
        case MatchMethod::mean_deviation:
            break;
    }
    return "method_mean";
}

std::string_view gamut_text_key(GamutHandling gamut) {
    return gamut == GamutHandling::fit ? "gamut_fit" : "gamut_clip";
}

// A number other than kSixteenBits gets the 8-bit text, so callers should pass one of the two
// constants.
std::string_view bit_depth_text_key(int bits) {
    return bits == kSixteenBits ? "bit_16" : "bit_8";
}

QString profile_text_of(Profile profile, const TextLookup& t) {
    return t(profile_text_key(profile));
}

QList<Choice> profile_choices(const TextLookup& t) {
    QList<Choice> choices;
    for (Profile p : kProfiles) choices.push_back({t(profile_text_key(p)), choice_value(p)});
    return choices;
}

QList<Choice> format_choices(const TextLookup& t) {
    QList<Choice> choices;
    // A format added to the table is offered without an edit here, but under the PNG text until
    // format_text_key has a case for it.
    for (const FormatEntry& entry : FORMATS) {
        const FileType type = entry.record.type;
        choices.push_back({t(format_text_key(type)), choice_value(type)});
    }
    return choices;
}

QList<Choice> bit_depth_choices(const FormatRecord& format, const TextLookup& t) {
    // The 8-bit entry does not depend on the format, so the list is never empty; a format without
    // 16-bit support gets just this one.
    QList<Choice> choices{{t(bit_depth_text_key(kEightBits)), choice_value(kEightBits)}};
    if (format.supports_16bit) {
        choices.push_back({t(bit_depth_text_key(kSixteenBits)), choice_value(kSixteenBits)});
    }
    return choices;
}

QList<Choice> channels_choices(const TextLookup& t) {
    return choices_of(kChannels, channels_text_key, t);
}

QList<Choice> method_choices(const TextLookup& t) {
    return choices_of(kMethods, method_text_key, t);
}

QList<Choice> gamut_choices(const TextLookup& t) {
    return choices_of(kGamuts, gamut_text_key, t);
}

}  // namespace lumarix
