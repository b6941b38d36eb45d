#pragma once
// Image files that the app tests load and save, in a temporary folder.

#include <string>

#include <QString>
#include <QTemporaryDir>

#include "colour/rgb_image.hpp"

namespace lumarix::testing {

class ImageFolder {
  public:
    // The path of `name` in the folder; nothing is written.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Writes `image` as a PNG file and returns its path.
    QString png(const QString& name, const RgbImage& image) const;
    // Writes `bytes` as they are and returns the path.
    QString raw(const QString& name, const std::string& bytes) const;

  private:
    QTemporaryDir dir_;
};

// The first bytes of the file at `path`.
std::string file_start(const QString& path, int count);

}  // namespace lumarix::testing
