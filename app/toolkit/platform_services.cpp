/*
 * Shows Qt's file and message dialogs and writes the system clipboard behind the DialogService and
 * Clipboard interfaces. The dialog calls block until the user answers, and cancelling comes back
 * as an empty path or UnsavedAnswer::cancel. Saving is the involved part: signal handlers keep the
 * default suffix in step with the filter while the dialog runs, and the chosen path is checked
 * once more afterwards.
 */
#include "app/toolkit/platform_services.hpp"

#include <stdexcept>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace lumarix {

namespace {

// Drops a single leading point: ".png" becomes "png", while "png" and an empty text come back
// unchanged.
QString without_point(QString suffix) {
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    return suffix;
}

// Gives the form Qt's dialogs parse, such as "Images (*.png *.jpg)". Both values go in with one
// arg() call, so a "%2" inside a label stays as it is.
QString filter_text(const DialogFilter& filter) {
    return QStringLiteral("%1 (%2)").arg(filter.label, filter.patterns.join(QLatin1Char(' ')));
}

class QtDialogService : public DialogService {
  public:
    explicit QtDialogService(QWidget* parent) : parent_(parent) {}

    QString open_file(const DialogFilter& filter, const QString& folder) override {
        return QFileDialog::getOpenFileName(parent_, QString(), folder, filter_text(filter));
    }

    QString save_file(const QString& default_suffix, const std::vector<DialogFilter>& filters,
                      const QString& suggested) override {
        QFileDialog dialog(parent_);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        QStringList names;
        for (const DialogFilter& f : filters) names << filter_text(f);
        dialog.setNameFilters(names);
        dialog.setDefaultSuffix(without_point(default_suffix));
        // A name typed without an extension takes the extension of the filter in use,
        // and a typed extension of one of the filters puts that filter in use.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &filters, names](const QString& name) {
                             // names runs parallel to filters, so the position found here indexes
                             // both; an unknown name, or a filter without patterns, leaves the
                             // suffix alone.
                             const auto at = names.indexOf(name);
                             if (at < 0 || filters[at].patterns.isEmpty()) return;
                             dialog.setDefaultSuffix(
                                 without_point(QFileInfo(filters[at].patterns.front()).suffix()));
                         });
        // Qt's own dialog names its file name field so.
        if (auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            QObject::connect(typed, &QLineEdit::textEdited, &dialog,
                             [&dialog, &filters, names](const QString& text) {
                                 const QString suffix = QFileInfo(text).suffix();
                                 for (std::size_t i = 0; i < filters.size(); ++i) {
                                     // With "*.png" in use, typing "look.jpg" selects the filter
                                     // that lists "*.jpg" and makes "jpg" the default suffix. The
                                     // last test skips a filter that is already selected.
                                     if (!suffix.isEmpty() &&
                                         filters[i].patterns.contains(QStringLiteral("*.") + suffix,
                                                                      Qt::CaseInsensitive) &&
                                         dialog.selectedNameFilter() != names[i]) {
                                         dialog.selectNameFilter(names[i]);
                                         dialog.setDefaultSuffix(suffix);
                                     }
                                 }
                             });
        }
        if (!suggested.isEmpty()) {
            dialog.setDirectory(QFileInfo(suggested).absolutePath());
            dialog.selectFile(QFileInfo(suggested).fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        QString path = dialog.selectedFiles().front();
        // A platform's own dialog may hand back the name as typed.
        const QString suffix = dialog.defaultSuffix();
        // "look" with the suffix "png" becomes "look.png"; "look.v2" stays as it is, because "v2"
        // already counts as a suffix.
        if (!suffix.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
            path += QLatin1Char('.') + suffix;
        }
        return path;
    }

    void show_error(const QString& title, const QString& message) override {
        QMessageBox::critical(parent_, title, message);
    }

    UnsavedAnswer ask_unsaved(const UnsavedQuestion& question) override {
        QMessageBox box(QMessageBox::Warning, question.title, question.message,
                        QMessageBox::NoButton, parent_);
        QPushButton* save = box.addButton(question.save, QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(question.discard, QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(question.cancel, QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        // The answer is read from the button clicked, not from exec()'s result; whatever is
        // neither save nor discard, Escape included, counts as cancel.
        if (box.clickedButton() == save) return UnsavedAnswer::save;
        if (box.clickedButton() == discard) return UnsavedAnswer::discard;
        return UnsavedAnswer::cancel;
    }

  private:
    // Turns null when the parent widget is destroyed, so later dialogs open without a parent
    // instead of using a dangling pointer.
    QPointer<QWidget> parent_;
};

class QtClipboard : public Clipboard {
  public:
    void put_text(const QString& text) override {
        QClipboard* clipboard = QApplication::clipboard();
        if (!clipboard) throw std::runtime_error("no clipboard");
        clipboard->clear();
        clipboard->setText(text);
        // Reading the text back is how a failed write is noticed, since setText() returns nothing.
        if (clipboard->text() != text)
            throw std::runtime_error("the clipboard did not take the text");
    }
};

}  // namespace

PlatformServices qt_platform_services(QWidget* parent) {
    return {std::make_unique<QtDialogService>(parent), std::make_unique<QtClipboard>()};
}

}  // namespace lumarix
