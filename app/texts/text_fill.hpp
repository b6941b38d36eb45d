#pragma once
// Filling the placeholders of the text table's entries, and cutting texts by
// characters for the status line.

#include <QString>
#include <QStringList>

namespace lumarix {

// Replaces the placeholders of `pattern` ("{}", or "{...}" with a format that
// the caller has already applied to its value) with `values`, in order.
// Placeholders beyond the values are left as they are.
QString fill_text(const QString& pattern, const QStringList& values);

// The first `count` characters of `text`, counting a character outside the
// basic plane (such as an emoji) as one, never splitting it.
QString first_characters(const QString& text, int count);

}  // namespace lumarix
