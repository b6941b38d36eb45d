#pragma once
// Saving an image: the save dialog for the chosen format, the write through the
// image-file module's safe write, and the report of a failed write.

#include <functional>
#include <iosfwd>
#include <string>
#include <variant>

#include <QString>

#include "app/toolkit/platform_services.hpp"
#include "colour/rgb_image.hpp"
#include "export/formats.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

struct SaveChoice {
    const FormatRecord* record = nullptr;    // chooses the encoder, whatever the name typed
    bool want_16bit = false;                 // honoured where the format takes 16 bits
    double quality = 95;                     // JPEG only
    EmbeddedProfile profile = std::nullopt;  // carried where the format can
};

struct SaveCancelled {};
struct Saved {
    QString file_name;  // without its folder
};
struct SaveFailed {
    std::string kind;
    std::string message;
};
using SaveOutcome = std::variant<SaveCancelled, Saved, SaveFailed>;

class SaveFlow {
  public:
    // `before_write` runs once a path is chosen, just before the write begins.
    // The PNG fallback line goes to `console`; the trace of a failure to `diagnostics`.
    SaveFlow(DialogService& dialogs, std::function<void()> before_write, std::ostream& console,
             std::ostream& diagnostics);

    // Asks where to save `image` and writes it. A failed write puts its trace on
    // the diagnostics stream and shows the "Save Error" box with the failure's kind
    // and message before returning; the file that was there stays as it was.
    // `suggested`, when given, is the path the dialog proposes.
    SaveOutcome save(const RgbImage& image, const SaveChoice& choice,
                     const QString& suggested = {});

  private:
    DialogService& dialogs_;
    std::function<void()> before_write_;
    std::ostream& console_;
    std::ostream& diagnostics_;
};

// The save dialog's filters of a format record.
std::vector<DialogFilter> save_filters(const FormatRecord& record);

// Where a result of the target loaded from `target_path` is proposed to go:
// beside it, named after it with "_matched" and the format's extension. Empty
// when the target came from no file.
QString suggested_save_path(const QString& target_path, const FormatRecord& record);

}  // namespace lumarix
