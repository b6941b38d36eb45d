/*
 * Reads an image file and decodes it into the working profile. The outcome is a value either way,
 * the image with what came beside it or a failure with its reason, so a caller on a background
 * thread has no decoding exception to handle.
 */
#include "app/session/image_loading.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "export/alpha_decoding.hpp"
#include "export/image_decoding.hpp"

namespace lumarix {

DialogFilter image_open_filter(const QString& name) {
    return {name,
            {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
             QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.tga"),
             QStringLiteral("*.bmp")}};
}

LoadOutcome decode_for_loading(const QString& path, Profile working, FileProgress* progress) {
    try {
        // Both decodings below work on these bytes, so they see the same content even if the file
        // changes meanwhile.
        const std::vector<std::uint8_t> bytes =
            read_image_file(std::filesystem::path(QFile::encodeName(path).toStdString()));
        DecodeNotes notes;
        DecodedWithAlpha read =
            decode_bytes_in_profile_with_alpha(bytes, working, {}, 0, &notes, progress);
        // A deep file is read a second time at its own precision, for the full runs; the 8-bit
        // reading above is the one shown.
        DeepImage deep;
        // The second decoding is not given `progress`, so this is the last point where a stop is
        // noticed.
        throw_if_read_stopped(progress);
        if (bytes_hold_deep_samples(bytes)) {
            deep = std::move(decode_samples_bytes_in_profile(bytes, working).image.deep);
        }
        return LoadedImage{std::move(read.image),
                           std::move(read.colour),
                           std::move(read.alpha),
                           notes.pages,
                           working,
                           std::move(deep)};
    } catch (const std::exception& e) {
        return LoadFailed{QFileInfo(path).fileName(), QString::fromUtf8(e.what())};
    }
}

bool read_depends_on_profile(const InputColour& colour) {
    // A profile that was carried but ignored counts as none.
    return !colour.carried.empty() && colour.ignored.empty();
}

}  // namespace lumarix
