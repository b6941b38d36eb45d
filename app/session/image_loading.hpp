#pragma once
// Decoding the image files that the user opens, whether chosen in the open
// dialog, dropped on a panel or named on the command line.

#include <variant>

#include <QString>

#include "app/toolkit/platform_services.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

// The one filter of the open dialog: `name` with the patterns of every kind of
// file that loads.
DialogFilter image_open_filter(const QString& name);

struct LoadedImage {
    RgbImage image;
};
struct LoadFailed {
    QString file_name;  // without its folder
    QString reason;     // the decoder's
};
using LoadOutcome = std::variant<LoadedImage, LoadFailed>;

// Decodes the file at `path` with the image-file module; on any thread.
LoadOutcome decode_for_loading(const QString& path);

}  // namespace lumarix
