#pragma once
// Decoding the image files that the user opens, whether chosen in the open
// dialog, dropped on a panel or named on the command line.

#include <variant>

#include <QString>

#include "app/toolkit/platform_services.hpp"
#include "colour/deep_image.hpp"
#include "colour/icc_conversion.hpp"
#include "colour/profiles.hpp"
#include "colour/rgb_image.hpp"
#include "export/alpha_plane.hpp"
#include "export/file_progress.hpp"

namespace lumarix {

// The one filter of the open dialog: `name` with the patterns of every kind of
// file that loads.
DialogFilter image_open_filter(const QString& name);

struct LoadedImage {
    RgbImage image;                   // in the working profile
    InputColour colour;               // what became of the profile the file carried
    AlphaPlane alpha;                 // the file's alpha, null for none
    int pages = 0;                    // of a file of several pages, whose first was read; else 0
    Profile read_in = Profile::sRGB;  // the working profile it was read in
    DeepImage deep;  // a file of more than 8 bits a sample at its own precision; else empty
};
struct LoadFailed {
    QString file_name;  // without its folder
    QString reason;     // the decoder's
};
using LoadOutcome = std::variant<LoadedImage, LoadFailed>;

// Decodes the file at `path` with the image-file module into the `working` profile,
// through the profile the file carries; on any thread. The image is the 8-bit reading; a file of
// deeper samples also gives them as decode_samples_in_profile reads them. The 8-bit decoding
// counts its work on `progress` when given, and once the stop of `progress` is asked the
// reading ends at its next part, as a failure.
LoadOutcome decode_for_loading(const QString& path, Profile working,
                               FileProgress* progress = nullptr);

// Whether the pixels read from a file that gave `colour` depend on the working
// profile: a profile the file carries (and that was not ignored) is converted
// into each working profile differently, while an untagged file reads the same
// in all of them.
bool read_depends_on_profile(const InputColour& colour);

}  // namespace lumarix
