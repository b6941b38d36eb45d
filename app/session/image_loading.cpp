#include "app/session/image_loading.hpp"

#include <exception>
#include <filesystem>

#include <QFile>
#include <QFileInfo>

#include "export/alpha_decoding.hpp"

namespace lumarix {

DialogFilter image_open_filter(const QString& name) {
    return {name,
            {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
             QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.tga"),
             QStringLiteral("*.bmp")}};
}

LoadOutcome decode_for_loading(const QString& path, Profile working, FileProgress* progress) {
    try {
        DecodeNotes notes;
        DecodedWithAlpha read = decode_in_profile_with_alpha(
            std::filesystem::path(QFile::encodeName(path).toStdString()), working, {}, 0, &notes,
            progress);
        return LoadedImage{std::move(read.image), std::move(read.colour), std::move(read.alpha),
                           notes.pages, working};
    } catch (const std::exception& e) {
        return LoadFailed{QFileInfo(path).fileName(), QString::fromUtf8(e.what())};
    }
}

bool read_depends_on_profile(const InputColour& colour) {
    return !colour.carried.empty() && colour.ignored.empty();
}

}  // namespace lumarix
