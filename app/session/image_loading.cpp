#include "app/session/image_loading.hpp"

#include <exception>
#include <filesystem>

#include <QFile>
#include <QFileInfo>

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
        return LoadedImage{
            decode_image_file(std::filesystem::path(QFile::encodeName(path).toStdString()))};
    } catch (const std::exception& e) {
        return LoadFailed{QFileInfo(path).fileName(), QString::fromUtf8(e.what())};
    }
}

}  // namespace lumarix
