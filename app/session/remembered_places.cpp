/*
 * Keeps each folder and the window geometry under a key of its own in one settings file, with a
 * sync after each change.
 */
#include "app/session/remembered_places.hpp"

#include <QFileInfo>

namespace lumarix {

namespace {

// These strings are the stored names: changing one makes the folder already saved under it
// unreachable.
QString key_of(FilePlace place) {
    switch (place) {
        case FilePlace::reference:
            return QStringLiteral("folders/reference");
        case FilePlace::target:
            return QStringLiteral("folders/target");
        case FilePlace::save:
            return QStringLiteral("folders/save");
    }
    return {};
}

const QString kWindowKey = QStringLiteral("window/geometry");

}  // namespace

RememberedPlaces::RememberedPlaces()
    : store_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                         QStringLiteral("Lumarix"), QStringLiteral("lumarix"))) {}

QString RememberedPlaces::folder(FilePlace place) const {
    // A key never written gives an invalid QVariant, which converts to an empty string.
    return store_->value(key_of(place)).toString();
}

void RememberedPlaces::remember_file(FilePlace place, const QString& path) {
    // Stores the folder alone: "/a/b.png" leaves "/a".
    store_->setValue(key_of(place), QFileInfo(path).absolutePath());
    store_->sync();
}

QByteArray RememberedPlaces::window_geometry() const {
    return store_->value(kWindowKey).toByteArray();
}

void RememberedPlaces::remember_window_geometry(const QByteArray& geometry) {
    store_->setValue(kWindowKey, geometry);
    store_->sync();
}

}  // namespace lumarix
