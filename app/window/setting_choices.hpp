#pragma once
// The typed settings' texts and the drop-downs' entries. The settings hold values (a profile, a
// file type, a bit depth); the controls show the texts of these values in a language.

#include <string_view>

#include <QList>
#include <QString>

#include "app/session/app_settings.hpp"
#include "app/texts/language.hpp"
#include "app/toolkit/choice_box.hpp"
#include "colour/profiles.hpp"
#include "export/formats.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

// The text keys of a profile, an export format and a bit depth (8 or 16).
std::string_view profile_text_key(Profile profile);
std::string_view format_text_key(FileType type);
std::string_view bit_depth_text_key(int bits);

// The text keys of the ways of matching.
std::string_view channels_text_key(MatchChannels channels);
std::string_view method_text_key(MatchMethod method);
std::string_view gamut_text_key(GamutHandling gamut);

// The profile's text.
QString profile_text_of(Profile profile, const TextLookup& t);

// The entries of the three drop-downs, in the order they are offered: the
// profiles; the export formats; the bit depths that a format takes.
QList<Choice> profile_choices(const TextLookup& t);
QList<Choice> format_choices(const TextLookup& t);
QList<Choice> bit_depth_choices(const FormatRecord& format, const TextLookup& t);
// The channels moved, the methods and the handling of colours out of gamut, the
// default first.
QList<Choice> channels_choices(const TextLookup& t);
QList<Choice> method_choices(const TextLookup& t);
QList<Choice> gamut_choices(const TextLookup& t);

}  // namespace lumarix
