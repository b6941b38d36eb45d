#pragma once
// The command line of `lumarix`: lumarix [REFERENCE [TARGET]], the files loaded
// at start as if they had been chosen in the open dialogs, in that order.

#include <QString>
#include <QStringList>

namespace lumarix {

struct StartFiles {
    QString reference;  // empty when not given
    QString target;
    bool help = false;
    bool version = false;
    QString error;  // a usage error, when not empty
};

// `arguments` without the program's own name, after the toolkit took its own.
StartFiles parse_command_line(const QStringList& arguments);

// Where the options of `argv` end: the index of its first "--", or `argc` when there is none.
// Only the arguments before it are the toolkit's to read; every one after it is a file name,
// whatever it looks like.
int options_end(int argc, const char* const* argv);

// "usage: lumarix [REFERENCE [TARGET]]" and what it means.
QString usage_text();

}  // namespace lumarix
