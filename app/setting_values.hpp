#pragma once
// The typed values behind the settings' texts. The controls show texts of the
// current language; the engine and the image files take these values.

#include <string>

#include <QString>

#include "app/layout_parts.hpp"
#include "colour/profiles.hpp"
#include "export/formats.hpp"

namespace lumarix {

// The profile of a profile text of the current language; sRGB for any other text.
Profile profile_of(const QString& shown, const TextLookup& t);

// The profile text of the current language for a profile.
QString profile_text_of(Profile profile, const TextLookup& t);

// The export record of a format selector label: a label of the current language
// stands for its format, and any other label is taken as a table key.
const FormatRecord& format_record_of(const QString& shown, const TextLookup& t);

// Whether the bit-depth text asks for 16 bits in the current language.
bool wants_16bit(const QString& shown, const TextLookup& t);

}  // namespace lumarix
