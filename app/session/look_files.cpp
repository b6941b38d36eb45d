/*
 * Makes a look file from the reference a session holds, and reads one back together with a swatch
 * to show for it. Saving goes from the dialog through look_of_session to write_look_to; loading
 * goes from the dialog to read_look_from. A standard exception raised in either comes back as
 * LookFailed, and an empty path from the dialog as LookCancelled. The session is only read here.
 */
#include "app/session/look_files.hpp"

#include <exception>
#include <stdexcept>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/toolkit/busy_cursor.hpp"
#include "looks/look_swatch.hpp"
#include "parallel/thread_limits.hpp"

namespace lumarix {

namespace {

std::string local_path(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

DialogFilter look_filter(const QString& name) {
    return {name, {QStringLiteral("*") + QString::fromLatin1(kLookExtension)}};
}

QString suggested_look_path(const QString& reference_path) {
    if (reference_path.isEmpty()) return {};
    const QFileInfo info(reference_path);
    // Only the last suffix is replaced: "a/sea.v2.png" gives "a/sea.v2.lumalook".
    return info.dir().filePath(info.completeBaseName() + QString::fromLatin1(kLookExtension));
}

Look look_of_session(const ImageSession& images, const MatchParams& params, int workers) {
    if (const std::optional<Look>& held = images.look()) {
        Look look{params, held->reference};
        look.params.profile = held->params.profile;  // the profile its statistics were taken in
        // The held statistics are copied as they are, so no area is measured here and those of
        // `params` are not carried over.
        look.params.reference_area = {};
        look.params.target_area = {};
        return look;
    }
    if (images.src().empty()) throw std::logic_error("no reference to take a look of");
    return make_look(images.src(), params, workers);
}

LookSaveOutcome write_look_to(const QString& path, const Look& look) {
    try {
        write_look_file(local_path(path), look);
        return LookSaved{QFileInfo(path).fileName()};
    } catch (const std::exception& e) {
        return LookFailed{QFileInfo(path).fileName(), QString::fromUtf8(e.what())};
    }
}

LookLoadOutcome read_look_from(const QString& path) {
    try {
        Look look = read_look_file(local_path(path));
        // Made while `look` is still whole, since the next line moves it away.
        RgbImage swatch = look_swatch(look);
        return LookRead{path, std::move(look), std::move(swatch)};
    } catch (const std::exception& e) {
        return LookFailed{QFileInfo(path).fileName(), QString::fromUtf8(e.what())};
    }
}

LookSaveOutcome LookFiles::save(const ImageSession& images, const MatchParams& params,
                                const QString& filter_name, const QString& suggested) {
    if (!images.has_reference()) return LookCancelled{};
    QString path = dialogs_.save_file(QString::fromLatin1(kLookExtension),
                                      {look_filter(filter_name)}, suggested);
    if (path.isEmpty()) return LookCancelled{};
    // A name without a suffix gets one, so "sea" becomes "sea.lumalook"; "sea.txt" is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QString::fromLatin1(kLookExtension);
    const BusyCursor busy;
    // look_of_session runs as an argument, before write_look_to enters its own try, so what it
    // throws has to be caught here.
    try {
        return write_look_to(path, look_of_session(images, params, logical_processor_count()));
    } catch (const std::exception& e) {
        return LookFailed{QFileInfo(path).fileName(), QString::fromUtf8(e.what())};
    }
}

LookLoadOutcome LookFiles::load(const QString& filter_name) {
    const QString path = dialogs_.open_file(look_filter(filter_name));
    if (path.isEmpty()) return LookCancelled{};
    const BusyCursor busy;
    return read_look_from(path);
}

}  // namespace lumarix
