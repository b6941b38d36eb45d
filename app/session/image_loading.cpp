#include "app/session/image_loading.hpp"

#include <exception>
#include <filesystem>

#include <QFile>
#include <QFileInfo>

#include "app/toolkit/busy_cursor.hpp"
#include "export/image_decoding.hpp"

namespace lumarix {

DialogFilter image_open_filter(const QString& name) {
    return {name,
            {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
             QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.tga"),
             QStringLiteral("*.bmp")}};
}

LoadOutcome decode_for_loading(const QString& path) {
    try {
        const BusyCursor busy;
        DecodeNotes notes;
        RgbImage image = decode_image_file(
            std::filesystem::path(QFile::encodeName(path).toStdString()), {}, 0, &notes);
        return LoadedImage{std::move(image), notes.pages};
    } catch (const std::exception& e) {
        return LoadFailed{QFileInfo(path).fileName(), QString::fromUtf8(e.what())};
    }
}

}  // namespace lumarix
