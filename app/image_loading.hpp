#pragma once
// Choosing an image file in the open dialog and decoding it.

#include <variant>

#include <QString>

#include "app/toolkit/platform_services.hpp"
#include "colour/rgb_image.hpp"

namespace lumarix {

// The one filter of the open dialog: `name` with the patterns of every kind of
// file that loads.
DialogFilter image_open_filter(const QString& name);

struct LoadCancelled {};
struct LoadedImage {
    RgbImage image;
};
struct LoadFailed {
    QString file_name;  // without its folder
    QString reason;     // the decoder's
};
using LoadOutcome = std::variant<LoadCancelled, LoadedImage, LoadFailed>;

// Asks for a file and decodes it with the image-file module, under the busy
// pointer. Nothing is decoded when the user cancels.
LoadOutcome choose_and_decode(DialogService& dialogs, const DialogFilter& filter);

}  // namespace lumarix
