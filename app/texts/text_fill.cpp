/*
 * Fills placeholders in one left-to-right pass and cuts texts without splitting surrogate pairs.
 */
#include "app/texts/text_fill.hpp"

namespace lumarix {

QString fill_text(const QString& pattern, const QStringList& values) {
    QString out;
    out.reserve(pattern.size());
    qsizetype next = 0;
    int used = 0;
    while (next < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), next);
        const qsizetype close = open < 0 ? -1 : pattern.indexOf(QLatin1Char('}'), open);
        // With no complete placeholder or no value left, the rest is copied as it is: "{:.1f} of
        // {}" with only "2.5" gives "2.5 of {}".
        if (close < 0 || used == values.size()) {
            out += pattern.mid(next);
            break;
        }
        out += pattern.mid(next, open - next);
        // Inserted values are not scanned again, so braces inside them stay.
        out += values[used++];
        next = close + 1;
    }
    return out;
}

QString first_characters(const QString& text, int count) {
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken) {
        // An unpaired surrogate counts as one character.
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

}  // namespace lumarix
