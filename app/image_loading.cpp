/*
 * Runs the open dialog and decodes the chosen file, turning a cancel, a success or a standard
 * exception into one LoadOutcome, so that the caller need not catch decoding errors.
 */
#include "app/image_loading.hpp"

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

LoadOutcome choose_and_decode(DialogService& dialogs, const DialogFilter& filter) {
    const QString path = dialogs.open_file(filter);
    if (path.isEmpty()) return LoadCancelled{};
    const QString file_name = QFileInfo(path).fileName();
    try {
        // Made after the dialog has closed, so it covers only the decoding; leaving the try block
        // ends it, also when the decoder throws.
        const BusyCursor busy;
        return LoadedImage{
            decode_image_file(std::filesystem::path(QFile::encodeName(path).toStdString()))};
    } catch (const std::exception& e) {
        return LoadFailed{file_name, QString::fromUtf8(e.what())};
    }
}

}  // namespace lumarix
