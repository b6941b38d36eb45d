#pragma once
// The dialogs and the clipboard, behind interfaces so that tests can answer
// them without opening anything.

#include <memory>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

class QWidget;

namespace lumarix {

struct DialogFilter {
    QString label;
    QStringList patterns;  // "*.png", ...
};

// The question asked before a result that has not been saved would be lost.
struct UnsavedQuestion {
    QString title;
    QString message;
    QString save, discard, cancel;  // the buttons' texts
};
enum class UnsavedAnswer { save, discard, cancel };

class DialogService {
  public:
    virtual ~DialogService() = default;
    // A path, or an empty text when the user cancels. A non-empty `folder` is
    // where the dialog opens.
    virtual QString open_file(const DialogFilter& filter, const QString& folder = {}) = 0;
    // `default_suffix` (with its point) is appended to a name typed without one;
    // the first of `filters` is in use at first. Where the dialog lets the user
    // pick another filter, a name typed without an extension takes that filter's,
    // and typing an extension of another filter puts that filter in use.
    // A non-empty `suggested` path opens the dialog in its folder with its name filled in.
    virtual QString save_file(const QString& default_suffix,
                              const std::vector<DialogFilter>& filters,
                              const QString& suggested = {}) = 0;
    // Modal; returns once the user has dismissed it.
    virtual void show_error(const QString& title, const QString& message) = 0;
    // Modal: Save, Discard or Cancel (also when the box is closed otherwise).
    virtual UnsavedAnswer ask_unsaved(const UnsavedQuestion& question) = 0;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's content with `text`; throws on failure.
    virtual void put_text(const QString& text) = 0;
};

struct PlatformServices {
    std::unique_ptr<DialogService> dialogs;
    std::unique_ptr<Clipboard> clipboard;
};

// The real dialogs (parented to `parent`) and the system clipboard.
PlatformServices qt_platform_services(QWidget* parent);

}  // namespace lumarix
