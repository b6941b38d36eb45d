#include "app/session/save_flow.hpp"

#include <filesystem>
#include <ostream>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/session/failure_report.hpp"
#include "app/toolkit/busy_cursor.hpp"
#include "export/image_writing.hpp"

namespace lumarix {

namespace {
QString from_view(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

std::vector<DialogFilter> save_filters(const FormatRecord& record) {
    std::vector<DialogFilter> filters;
    for (const FileFilter& f : record.filter) {
        filters.push_back({from_view(f.label), {from_view(f.pattern)}});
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

SaveOutcome SaveFlow::save(const RgbImage& image, const SaveChoice& choice,
                           const QString& suggested) {
    const FormatRecord& record = *choice.record;
    const QString path = dialogs_.save_file(from_view(record.ext), save_filters(record), suggested);
    if (path.isEmpty()) return SaveCancelled{};
    if (before_write_) before_write_();
    try {
        const BusyCursor busy;
        write_image(image, std::filesystem::path(QFile::encodeName(path).toStdString()), record,
                    choice.want_16bit, choice.quality, console_, 0, choice.profile);
    } catch (...) {
        const FailureReport report = describe_current_failure();
        diagnostics_ << "Save failed: " << report.text() << std::endl;
        dialogs_.show_error(QStringLiteral("Save Error"), QString::fromStdString(report.summary()));
        return SaveFailed{report.kind, report.message};
    }
    return Saved{QFileInfo(path).fileName()};
}

}  // namespace lumarix
