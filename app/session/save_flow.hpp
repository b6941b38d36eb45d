#pragma once
// Saving an image: the save dialog, the format that the name typed in it
// chooses, the write through the image-file module's safe write, and the report
// of a failed write.

#include <functional>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include <QString>
#include <opencv2/core/mat.hpp>

#include "app/session/failure_report.hpp"
#include "app/toolkit/platform_services.hpp"
#include "colour/rgb_image.hpp"
#include "export/alpha_plane.hpp"
#include "export/file_progress.hpp"
#include "export/formats.hpp"
#include "export/profile_embedding.hpp"

namespace lumarix {

struct SaveChoice {
    const FormatRecord* record = nullptr;    // the encoder, which the file's extension names
    bool want_16bit = false;                 // honoured where the format takes 16 bits
    double quality = 95;                     // JPEG only
    EmbeddedProfile profile = std::nullopt;  // carried where the format can
};

// Where a save writes and how: the file's extension and the encoder always agree.
struct SaveTarget {
    QString path;
    SaveChoice choice;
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

// The export record whose save filter takes the extension of `path`, in any
// letter case ("x.JPEG" gives JPEG); null when the name has no such extension.
const FormatRecord* format_of_extension(const QString& path);

// How a save to `path` chosen with `choice` writes: a name with the extension of
// a known format is written in that format (the depth and quality of `choice`
// applied under its rules: 16 bits only where it takes them); any other name
// gets the chosen format's extension added and is written in that format.
SaveTarget resolve_save_target(const QString& path, const SaveChoice& choice);

// What became of one write, made on any thread and reported on the interface
// thread by SaveFlow::report.
struct WriteAttempt {
    QString file_name;                     // without its folder
    bool stopped = false;                  // asked to stop before the file was touched
    std::optional<FailureReport> failure;  // the write failed
    bool alpha_dropped = false;            // an alpha plane was given to a format without one
};
// Writes `image` to `target` through the safe write; the PNG fallback line goes to
// `console`. Asked to stop before the bytes reach the file, it leaves the file
// that was there as it was; a PNG's encoding stops between its chunks once asked. With
// `progress`, the encoder counts its work there. Throws nothing.
WriteAttempt attempt_write(const RgbImage& image, const SaveTarget& target, std::ostream& console,
                           const std::stop_token& stop = {}, FileProgress* progress = nullptr);
// The same for a result made at 16 bits (CV_16UC3) by `make`, written as it is with `alpha`
// (null for none) where the format holds it; a stop while it is made leaves the file untouched
// too. A 16-bit PNG that cannot be made (the result or its encoding) is written at 8 bits from
// `shown`, the 8-bit result, with write_image's fallback line on `console`.
WriteAttempt attempt_write_16bit(const std::function<cv::Mat(const std::stop_token&)>& make,
                                 const RgbImage& shown, const AlphaPlane& alpha,
                                 const SaveTarget& target, std::ostream& console,
                                 const std::stop_token& stop = {},
                                 FileProgress* progress = nullptr);
// The same with the image's alpha plane (null for none), written where the format holds it
// (export/alpha_encoding.hpp); the attempt says when the format dropped it.
WriteAttempt attempt_write(const RgbImage& image, const AlphaPlane& alpha, const SaveTarget& target,
                           std::ostream& console, const std::stop_token& stop = {},
                           FileProgress* progress = nullptr);

class SaveFlow {
  public:
    // `before_write` runs just before a write begins. The PNG fallback line goes
    // to `console`; the trace of a failure to `diagnostics`.
    SaveFlow(DialogService& dialogs, std::function<void()> before_write, std::ostream& console,
             std::ostream& diagnostics);

    // Asks where to save with `choice`: the dialog offers every format, the chosen
    // one first. Nothing when the user cancels. `suggested`, when given, is the
    // path the dialog proposes.
    std::optional<SaveTarget> ask(const SaveChoice& choice, const QString& suggested = {});
    // Writes `image` to `target`. A failed write puts its trace on the diagnostics
    // stream and shows the "Save Error" box with the failure's kind and message
    // before returning; the file that was there stays as it was.
    SaveOutcome write(const RgbImage& image, const SaveTarget& target);
    // The outcome of a write made by attempt_write: a failure is reported as
    // write reports one; a stopped write is a cancel.
    SaveOutcome report(const WriteAttempt& attempt);
    // Asks, then writes.
    SaveOutcome save(const RgbImage& image, const SaveChoice& choice,
                     const QString& suggested = {});

  private:
    DialogService& dialogs_;
    std::function<void()> before_write_;
    std::ostream& console_;
    std::ostream& diagnostics_;
};

// The save dialog's filters: one for each format, `chosen`'s first, the others in
// the table's order.
std::vector<DialogFilter> save_filters(const FormatRecord& chosen);

// Where a result of the target loaded from `target_path` is proposed to go:
// beside it, named after it with "_matched" and the format's extension. Empty
// when the target came from no file.
QString suggested_save_path(const QString& target_path, const FormatRecord& record);

}  // namespace lumarix
