#pragma once
// Saving and loading looks in the application: the dialogs, the look of what
// the reference holds now, and the read of a look file with the picture that
// shows it in the reference's place. Looks are written and read by the same
// engine functions as lumarix-match --save-look and --look.

#include <variant>

#include <QString>

#include "app/session/image_session.hpp"
#include "app/toolkit/platform_services.hpp"
#include "colour/rgb_image.hpp"
#include "looks/look_file.hpp"

namespace lumarix {

// The extension a look is saved with, with its point.
inline constexpr const char* kLookExtension = ".lumalook";

// The one filter of the look dialogs: `name` with the patterns of look files.
DialogFilter look_filter(const QString& name);

// Where the look of the reference loaded from `reference_path` is proposed to
// go: beside it, named after it. Empty when it came from no file.
QString suggested_look_path(const QString& reference_path);

// The look of the reference held now with `params`: the statistics of the
// reference image (of params.reference_area), or those of the look held in its
// place, with the settings of `params`. Throws std::logic_error when there is
// no reference, InputError for an area that does not fit it.
Look look_of_session(const ImageSession& images, const MatchParams& params, int workers);

struct LookCancelled {};
struct LookSaved {
    QString file_name;  // without its folder
};
struct LookRead {
    QString path;
    Look look;
    RgbImage swatch;  // what the reference panel shows of it
};
struct LookFailed {
    QString file_name;  // without its folder
    QString reason;
};
using LookSaveOutcome = std::variant<LookCancelled, LookSaved, LookFailed>;
using LookLoadOutcome = std::variant<LookCancelled, LookRead, LookFailed>;

// Through the safe write: a failure leaves the file that was there as it was.
LookSaveOutcome write_look_to(const QString& path, const Look& look);
// A look file read strictly; a damaged or foreign one is a LookFailed saying why.
LookLoadOutcome read_look_from(const QString& path);

class LookFiles {
  public:
    explicit LookFiles(DialogService& dialogs) : dialogs_(dialogs) {}

    // Asks where to save (proposing `suggested`, with `filter_name` on the
    // filter), then writes the look of the reference held with `params`.
    LookSaveOutcome save(const ImageSession& images, const MatchParams& params,
                         const QString& filter_name, const QString& suggested = {});
    // Asks which look file to load, then reads it.
    LookLoadOutcome load(const QString& filter_name);

  private:
    DialogService& dialogs_;
};

}  // namespace lumarix
