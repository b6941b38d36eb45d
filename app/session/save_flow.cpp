/*
 * Takes an image from the save dialog to a file and reports how that went. SaveFlow::ask turns the
 * typed name into a SaveTarget, in which the extension decides the encoder. The attempt_write
 * functions then do the encoding and writing without touching any dialog, and turn exceptions into
 * a WriteAttempt. SaveFlow::report makes the outcome of that attempt and shows the error box.
 * SaveFlow::write runs the last two steps together, while a caller that writes elsewhere can call
 * them separately.
 */
#include "app/session/save_flow.hpp"

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/session/failure_report.hpp"
#include "app/toolkit/busy_cursor.hpp"
#include "export/alpha_encoding.hpp"
#include "export/encode_limits.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "matching/run_stop.hpp"
#include "output/safe_file_write.hpp"

namespace lumarix {

namespace {

QString from_view(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

DialogFilter filter_of(const FormatRecord& record) {
    DialogFilter filter{from_view(type_name(record.type)), {}};
    for (const FileFilter& f : record.filter) filter.patterns << from_view(f.pattern);
    return filter;
}

}  // namespace

const FormatRecord* format_of_extension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return nullptr;
    // The suffix is what follows the last point, so "sea.v2.png" is looked up as "*.png".
    const QString pattern = QStringLiteral("*.") + suffix;
    for (const FormatEntry& entry : FORMATS) {
        for (const FileFilter& f : entry.record.filter) {
            if (pattern.compare(from_view(f.pattern), Qt::CaseInsensitive) == 0) {
                return &entry.record;
            }
        }
    }
    return nullptr;
}

SaveTarget resolve_save_target(const QString& path, const SaveChoice& choice) {
    SaveTarget target{path, choice};
    if (const FormatRecord* typed = format_of_extension(path)) {
        target.choice.record = typed;
    } else {
        // Added to the name, never put in place of a part of it: "sea.v2" keeps its ".v2", since
        // that names no known format.
        target.path += from_view(choice.record->ext);
    }
    return target;
}

std::vector<DialogFilter> save_filters(const FormatRecord& chosen) {
    std::vector<DialogFilter> filters{filter_of(chosen)};
    for (const FormatEntry& entry : FORMATS) {
        // The chosen format already stands first, so it is passed over here to be listed once.
        if (entry.record.type != chosen.type) filters.push_back(filter_of(entry.record));
    }
    return filters;
}

SaveFlow::SaveFlow(DialogService& dialogs, std::function<void()> before_write,
                   std::ostream& console, std::ostream& diagnostics)
    : dialogs_(dialogs),
      before_write_(std::move(before_write)),
      console_(console),
      diagnostics_(diagnostics) {}

QString suggested_save_path(const QString& target_path, const FormatRecord& record) {
    if (target_path.isEmpty()) return {};
    const QFileInfo target(target_path);
    return target.dir().filePath(target.completeBaseName() + QStringLiteral("_matched") +
                                 from_view(record.ext));
}

std::optional<SaveTarget> SaveFlow::ask(const SaveChoice& choice, const QString& suggested) {
    // `choice.record` must not be null: it is dereferenced here before the dialog opens.
    const FormatRecord& record = *choice.record;
    const QString path = dialogs_.save_file(from_view(record.ext), save_filters(record), suggested);
    if (path.isEmpty()) return std::nullopt;
    return resolve_save_target(path, choice);
}

namespace {

// The progress that the encoder counts on and whose stop it looks at between its chunks: the
// caller's when given, else one of the write's own.
struct WriteProgress {
    // `progress` may point at this object's own member, so a copy would point into the object it
    // was copied from. Keep it a local that outlives the write. The stop token is stored in the
    // caller's object too, replacing the one it held.
    WriteProgress(FileProgress* given, const std::stop_token& stop)
        : progress(given ? given : &own) {
        progress->stop = stop;
    }
    FileProgress own;
    FileProgress* progress;
};

}  // namespace

WriteAttempt attempt_write(const RgbImage& image, const SaveTarget& target, std::ostream& console,
                           const std::stop_token& stop, FileProgress* progress) {
    return attempt_write(image, nullptr, target, console, stop, progress);
}

WriteAttempt attempt_write(const RgbImage& image, const AlphaPlane& alpha, const SaveTarget& target,
                           std::ostream& console, const std::stop_token& stop,
                           FileProgress* progress) {
    WriteAttempt attempt{QFileInfo(target.path).fileName(), false, std::nullopt};
    WriteProgress counted(progress, stop);
    // Settled before the write, so it is also set on an attempt that then stops or fails.
    attempt.alpha_dropped = alpha && !format_holds_alpha(target.choice.record->type);
    try {
        write_image_with_alpha(
            image, alpha, std::filesystem::path(QFile::encodeName(target.path).toStdString()),
            *target.choice.record, target.choice.want_16bit, target.choice.quality, console, 0,
            target.choice.profile, stop, counted.progress);
    } catch (const WriteStopped&) {
        attempt.stopped = true;
    } catch (...) {
        // The call takes no argument and describes the exception being handled, so it has to stay
        // inside the handler.
        attempt.failure = describe_current_failure();
    }
    return attempt;
}

WriteAttempt attempt_write_16bit(const std::function<cv::Mat(const std::stop_token&)>& make,
                                 const RgbImage& shown, const AlphaPlane& alpha,
                                 const SaveTarget& target, std::ostream& console,
                                 const std::stop_token& stop, FileProgress* progress) {
    WriteAttempt attempt{QFileInfo(target.path).fileName(), false, std::nullopt};
    attempt.alpha_dropped = alpha && !format_holds_alpha(target.choice.record->type);
    WriteProgress counted(progress, stop);
    const std::filesystem::path path(QFile::encodeName(target.path).toStdString());
    const FormatRecord& record = *target.choice.record;
    // The inner try decides whether the 8-bit image may stand in; the outer one sorts what is left
    // into stopped or failed. An exception from the 8-bit write, made inside the inner handler,
    // also lands in the outer one.
    try {
        std::vector<std::uint8_t> bytes;
        try {
            const cv::Mat rgb16 = make(stop);
            // Checked before any encoding, and inside the inner try, so a PNG refused for its size
            // falls back to 8 bits as well.
            check_encodable_size(record.type, 16, rgb16.cols, rgb16.rows);
            if (alpha && format_holds_alpha(record.type)) {
                write_16bit_image_with_alpha(rgb16, alpha, path, record, target.choice.quality,
                                             console, 0, target.choice.profile, stop,
                                             counted.progress);
                // This branch has already written the file, so it must not reach the write of
                // `bytes` below.
                return attempt;
            }
            bytes = encode_16bit(rgb16, record.type, 0, target.choice.profile, counted.progress);
        } catch (const RunStopped&) {
            // Both kinds of stop are passed on ahead of the general handler, so that a request to
            // stop cannot set off the 8-bit write.
            throw;
        } catch (const WriteStopped&) {
            throw;
        } catch (const std::exception& e) {
            // As write_image does for a 16-bit PNG that cannot be made: the 8-bit one shown.
            if (record.type != FileType::PNG) throw;
            // The reason goes where the line has "{}": in "A {} B" it is found at 2, so "A " is
            // printed, then the reason, then " B" from position 4. The line has to keep that
            // placeholder.
            const std::size_t at = kPngFallbackLine.find("{}");
            console << kPngFallbackLine.substr(0, at) << e.what() << kPngFallbackLine.substr(at + 2)
                    << std::endl;
            write_image_with_alpha(shown, alpha, path, record, false, target.choice.quality,
                                   console, 0, target.choice.profile, stop, counted.progress);
            return attempt;
        }
        // The last look at the stop: write_file_safely is given no token, so a later request does
        // not interrupt it.
        if (stop.stop_requested()) throw WriteStopped();
        write_file_safely(path, bytes);
    } catch (const WriteStopped&) {
        attempt.stopped = true;
    } catch (const RunStopped&) {
        attempt.stopped = true;
    } catch (...) {
        attempt.failure = describe_current_failure();
    }
    return attempt;
}

SaveOutcome SaveFlow::write(const RgbImage& image, const SaveTarget& target) {
    if (before_write_) before_write_();
    WriteAttempt attempt;
    {
        // The block ends the busy cursor before report can open its error box.
        const BusyCursor busy;
        attempt = attempt_write(image, target, console_);
    }
    return report(attempt);
}

SaveOutcome SaveFlow::report(const WriteAttempt& attempt) {
    // A stop gives no message, neither on the diagnostics stream nor in a box.
    if (attempt.stopped) return SaveCancelled{};
    if (const auto& report = attempt.failure) {
        diagnostics_ << "Save failed: " << report->text() << std::endl;
        dialogs_.show_error(QStringLiteral("Save Error"),
                            QString::fromStdString(report->summary()));
        return SaveFailed{report->kind, report->message};
    }
    return Saved{attempt.file_name};
}

SaveOutcome SaveFlow::save(const RgbImage& image, const SaveChoice& choice,
                           const QString& suggested) {
    const std::optional<SaveTarget> target = ask(choice, suggested);
    if (!target) return SaveCancelled{};
    return write(image, *target);
}

}  // namespace lumarix
