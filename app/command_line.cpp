/*
 * Sorts the arguments into options and file names. One pass fills a StartFiles, while a separate
 * search over the raw argument array finds where the options stop.
 */
#include "app/command_line.hpp"

#include <cstring>

namespace lumarix {

StartFiles parse_command_line(const QStringList& arguments) {
    StartFiles start;
    QStringList files;
    bool options_ended = false;
    for (const QString& a : arguments) {
        // Only the first "--" ends the options and is dropped; a second one counts as a file name.
        if (!options_ended && a == QStringLiteral("--")) {
            options_ended = true;
        } else if (!options_ended && (a == QStringLiteral("-h") || a == QStringLiteral("--help"))) {
            start.help = true;
        } else if (!options_ended && a == QStringLiteral("--version")) {
            start.version = true;
        } else if (!options_ended && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // A lone "-" does not get here, as it counts as a file name. Returning now leaves both
            // file fields empty, though an earlier help or version flag stays set.
            start.error = QStringLiteral("unknown option '%1'").arg(a);
            return start;
        } else {
            files << a;
        }
    }
    // Checked after the loop, so an unknown option is reported first: "a b c -x" complains of -x,
    // not of three files.
    if (files.size() > 2) {
        start.error = QStringLiteral("at most two files: a reference and a target");
        return start;
    }
    if (files.size() > 0) start.reference = files[0];
    if (files.size() > 1) start.target = files[1];
    return start;
}

int options_end(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program's own name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return i;
    }
    return argc;
}

QString usage_text() {
    return QStringLiteral(
        "usage: lumarix [REFERENCE [TARGET]]\n\n"
        "Starts Lumarix with REFERENCE loaded as the reference and TARGET as the target,\n"
        "as if they had been chosen in the open dialogs. A file that cannot be read\n"
        "leaves its side empty, and the status line says why.\n"
        "  -h, --help     this text\n"
        "      --version  the version\n"
        "  --             the end of the options: each argument after it is a file name\n");
}

}  // namespace lumarix
