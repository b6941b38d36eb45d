#pragma once
// The contacts window: a small modal window over the main window that shows the
// contact e-mail address and copies it to the clipboard. Its texts come from the
// lookup it is given, in the language current when it opens.

#include <vector>

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "app/texts/language.hpp"
#include "app/toolkit/one_shot_timer.hpp"
#include "app/toolkit/platform_services.hpp"

namespace lumarix {

inline constexpr QSize kContactsWindowSize{420, 160};
// How long the copied message stands in for the address.
inline constexpr int kCopiedMessageMs = 2000;

// The top-left corner that centres the window on a screen of `screen` size,
// each half a whole number with the remainder dropped.
QPoint contacts_window_position(QSize screen);

class ContactsWindow : public QWidget {
    Q_OBJECT

  public:
    // Builds the window over `parent` and shows it. It takes the input of the whole
    // application until it is closed, and deletes itself when closed.
    ContactsWindow(QWidget& parent, TextLookup t, Clipboard& clipboard, DialogService& dialogs);

    // Puts the address on the clipboard and shows the copied message in its place
    // for a while. A clipboard failure is reported in an error box; the address stays.
    void _copy_email();

    // Restores of the address that have not run yet.
    int pending_restores() const;

    const TextLookup t;
    QLabel* email_label = nullptr;

  private:
    void _build_ui();
    void show_address();
    // Shows `text` in `colour`, at the largest size up to the address font's that fits.
    void show_in_label(const QString& text, QLatin1String colour);
    void report_copy_failure(const QString& reason);

    Clipboard& clipboard_;
    DialogService& dialogs_;
    // Each copy's own restore; dropped when the window closes.
    std::vector<OneShotTimer> restores_;
    bool closed_ = false;
};

// The contacts window that is open, if any. Whatever it holds is closed when the
// holder goes, so a window never outlives the controller whose texts and
// services it uses.
class OpenContactsWindow {
  public:
    OpenContactsWindow() = default;
    OpenContactsWindow(const OpenContactsWindow&) = delete;
    OpenContactsWindow& operator=(const OpenContactsWindow&) = delete;
    ~OpenContactsWindow();

    // Holds `window`, closing the one held before.
    void hold(ContactsWindow* window);
    // The open window, or nullptr once it has been closed.
    ContactsWindow* get() const { return window_.data(); }

  private:
    QPointer<ContactsWindow> window_;
};

}  // namespace lumarix
