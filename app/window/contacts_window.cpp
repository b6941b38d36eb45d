/*
 * Builds a fixed-size modal window, shows it from its own constructor, and swaps its label between
 * the address and a copied message. A click on the copy button goes to the clipboard first, then
 * to the label, and starts a timer that brings the address back. Both texts pass through
 * show_in_label, which chooses a font that fits and repaints the label. Closing sets closed_ and
 * drops the timers, so that a copy still under way stops there. OpenContactsWindow tracks the open
 * window through a QPointer, which empties itself when the window is deleted.
 */
#include "app/window/contacts_window.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/toolkit/fonts.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/plain_style.hpp"
#include "app/window/contact_email.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

namespace {

constexpr QLatin1String kAddressFace("#252526");
constexpr QLatin1String kCopiedText("#4caf50");
constexpr QLatin1String kCopyFace("#0078d7");
constexpr QLatin1String kCopyPressed("#106ebe");
constexpr QLatin1String kCloseFace("#333333");
constexpr QLatin1String kClosePressed("#444444");

// The address and the copied message: "Consolas" bold, or a monospaced stand-in.
QFont address_font(int points) {
    QFont font;
    font.setFamilies({"Consolas", "DejaVu Sans Mono", "Noto Color Emoji"});
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

constexpr int kAddressPoints = 12;
constexpr int kSmallestAddressPoints = 7;
constexpr QMargins kAddressPadding{15, 8, 15, 8};
// Outer space of the two widgets of the address row.
const QMargins kAddressMargins = margins_lrtb(20, 10, 0, 0);
// Subtracted together with kAddressMargins when the label's width is worked out, so a change here
// resizes the label.
const QMargins kCopyMargins = margins_xy(10, 0);

// The largest size, at most the address size, at which `text` fits in `box`
// wrapped at its spaces.
QFont fitting_address_font(const QString& text, QSize box) {
    // Tries 12 points down to 8; the last size, 7, is returned unmeasured, so a text too long even
    // for that still gets it.
    for (int points = kAddressPoints; points > kSmallestAddressPoints; --points) {
        const QFont font = address_font(points);
        // The text wraps at the box's width, but the rectangle is ten times as high as the box,
        // leaving room to measure text that overflows. A single word wider than the box makes the
        // result wider, which the width test catches.
        const QRect needed = QFontMetrics(font).boundingRect(
            QRect(QPoint(0, 0), QSize(box.width(), 10 * box.height())),
            Qt::AlignCenter | Qt::TextWordWrap, text);
        if (needed.width() <= box.width() && needed.height() <= box.height()) return font;
    }
    return address_font(kSmallestAddressPoints);
}

// A flat button with its own face, a face of its own while pressed, and white text.
QPushButton* flat_button(const QString& text, const char* name, QLatin1String face,
                         QLatin1String pressed, int pad_x) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setFont(ui_font(10, true));
    // Each arg call fills the lowest numbers left: the first takes %1 to %3, then the padding %4
    // and the pressed face %5. Reordering the calls would mix them up. The name in the selector
    // keeps the rule to this button.
    button->setStyleSheet(QStringLiteral("#%1 { background-color: %2; color: %3; border: none;"
                                         " padding: 5px %4px; }"
                                         " #%1:pressed { background-color: %5; color: %3; }")
                              .arg(QLatin1String(name), face, palette::white)
                              .arg(pad_x)
                              .arg(pressed));
    return button;
}

void paint_address_label(QLabel& label, QLatin1String text_colour) {
    // The rule selects by object name, so the label must have its name before this runs. Only the
    // top and left paddings are written, which covers all four sides as long as kAddressPadding
    // stays symmetric.
    label.setStyleSheet(QStringLiteral("#%1 { background-color: %2; color: %3; border: none;"
                                       " padding: %4px %5px; }")
                            .arg(label.objectName(), kAddressFace, text_colour)
                            .arg(kAddressPadding.top())
                            .arg(kAddressPadding.left()));
}

// Calls back when the watched window is closed, before it goes.
class CloseWatcher : public QObject {
  public:
    // The watcher is a child of the window it watches and is deleted with it, so its reference
    // cannot outlast the window.
    CloseWatcher(QWidget& window, std::function<void()> on_close)
        : QObject(&window), window_(window), on_close_(std::move(on_close)) {
        window_.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An event filter runs before the window handles the event; returning false lets the close
        // go on as usual.
        if (watched == &window_ && event->type() == QEvent::Close) on_close_();
        return false;
    }

  private:
    QWidget& window_;
    std::function<void()> on_close_;
};

}  // namespace

QPoint contacts_window_position(QSize screen) {
    // A 1920 by 1080 screen gives (750, 460). A screen smaller than the window gives negative
    // coordinates.
    return {(screen.width() - kContactsWindowSize.width()) / 2,
            (screen.height() - kContactsWindowSize.height()) / 2};
}

ContactsWindow::ContactsWindow(QWidget& parent, TextLookup lookup, Clipboard& clipboard,
                               DialogService& dialogs)
    : QWidget(&parent, Qt::Dialog), t(std::move(lookup)), clipboard_(clipboard), dialogs_(dialogs) {
    // The window deletes itself on closing, so it must be created with new and not be held by an
    // owning pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(t("contacts_title"));
    setFixedSize(kContactsWindowSize);
    // A dialog-type window with a parent is transient for the parent's window. While
    // open it takes all input; the event loop goes on running (it is shown, not run).
    setWindowModality(Qt::ApplicationModal);
    // Qt draws a style sheet background on a QWidget subclass only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    paint_plain(*this, "contacts_window", palette::bg_panel);
    // Closing and deletion are separate moments: dropping the restores here keeps a timer from
    // touching the label in between.
    new CloseWatcher(*this, [this] {
        closed_ = true;
        restores_.clear();
    });
    _build_ui();
    layout()->activate();
    if (const QScreen* screen = parent.screen()) {
        move(contacts_window_position(screen->geometry().size()));
    }
    show();
}

void ContactsWindow::_build_ui() {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto* caption = new QLabel(t("email"));
    paint_plain(*caption, "email_caption_lbl", palette::bg_panel, palette::setting_label);
    caption->setFont(ui_font(11, false));
    rows->addWidget(new MarginBox(caption, margins_lrtb(0, 0, 20, 5)), 0, Qt::AlignHCenter);

    auto* email_frame = new QFrame;
    paint_plain(*email_frame, "email_frame", palette::bg_panel);
    auto* address_row = new QHBoxLayout(email_frame);
    address_row->setContentsMargins(0, 0, 0, 0);
    address_row->setSpacing(0);
    // The copy button is made before the label, because the label's width is what the button's
    // preferred width leaves over.
    QPushButton* copy_btn =
        flat_button(t("copy"), "copy_btn", kCopyFace, kCopyPressed, /*pad_x=*/15);
    connect(copy_btn, &QPushButton::clicked, this, [this] { _copy_email(); });
    email_label = new QLabel;
    email_label->setObjectName("email_lbl");
    email_label->setAlignment(Qt::AlignCenter);
    email_label->setWordWrap(true);
    // The label keeps one size whatever it shows, so nothing around it moves: the
    // row's width beside the button, and two lines of the address font, which the
    // longer copied message wraps into.
    const int two_lines = 2 * QFontMetrics(address_font(kAddressPoints)).lineSpacing();
    const int beside_button = kContactsWindowSize.width() - kAddressMargins.left() -
                              kAddressMargins.right() - kCopyMargins.left() - kCopyMargins.right() -
                              copy_btn->sizeHint().width();
    email_label->setFixedSize(beside_button,
                              two_lines + kAddressPadding.top() + kAddressPadding.bottom());
    // This has to follow the fixed size, which the text is fitted into, and the object name, which
    // the style rule selects by.
    show_address();
    address_row->addWidget(new MarginBox(email_label, kAddressMargins), 0, Qt::AlignVCenter);
    address_row->addWidget(new MarginBox(copy_btn, kCopyMargins), 0, Qt::AlignVCenter);
    rows->addWidget(new MarginBox(email_frame, margins_xy(0, 5)), 0, Qt::AlignHCenter);

    QPushButton* close_btn =
        flat_button(t("close"), "close_btn", kCloseFace, kClosePressed, /*pad_x=*/30);
    // Going through close() sends the close event that the watcher waits for.
    connect(close_btn, &QPushButton::clicked, this, &QWidget::close);
    rows->addWidget(new MarginBox(close_btn, margins_xy(0, 10)), 0, Qt::AlignHCenter);
    rows->addStretch(1);
}

void ContactsWindow::_copy_email() {
    try {
        // A failure leaves by one of the handlers before the label is touched, so the copied
        // message appears only after put_text has returned normally.
        clipboard_.put_text(contact_email());
    } catch (const std::exception& failure) {
        report_copy_failure(QString::fromUtf8(failure.what()));
        return;
    } catch (...) {
        report_copy_failure(QStringLiteral("unknown failure"));
        return;
    }
    // The clipboard holds the address before anything else shows it as copied.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The events just processed may have closed the window; then no message is shown and no new
    // timer may be added to the cleared list.
    if (closed_) return;
    show_in_label(t("copied"), kCopiedText);
    // Timers that have run stay in the list until the next successful copy removes them here,
    // which keeps the list from growing with every copy.
    std::erase_if(restores_, [](const OneShotTimer& restore) { return !restore.pending(); });
    // The timers are independent: copies at 0 and 1500 ms bring the address back at 2000 ms and
    // again at 3500 ms.
    restores_.push_back(OneShotTimer::start(kCopiedMessageMs, [this] { show_address(); }));
}

void ContactsWindow::report_copy_failure(const QString& reason) {
    // The error box is modal, so the copy handler returns only after the user has dismissed it.
    dialogs_.show_error(QStringLiteral("Error"),
                        QStringLiteral("Could not copy to clipboard: ") + reason);
}

int ContactsWindow::pending_restores() const {
    // Counts by state and not by the list's size, since timers that have already run may still be
    // listed.
    return static_cast<int>(std::count_if(restores_.begin(), restores_.end(),
                                          [](const OneShotTimer& r) { return r.pending(); }));
}

void ContactsWindow::show_address() {
    show_in_label(contact_email(), palette::white);
}

void ContactsWindow::show_in_label(const QString& text, QLatin1String colour) {
    // The text area is the label's fixed size less the padding that the style rule adds, so both
    // must use kAddressPadding.
    const QSize box = email_label->size().shrunkBy(kAddressPadding);
    // The style rule applied below names no font, so the size chosen here stays in force.
    email_label->setFont(fitting_address_font(text, box));
    email_label->setText(text);
    paint_address_label(*email_label, colour);
}

OpenContactsWindow::~OpenContactsWindow() {
    // Deletes at once, where close() would leave the deletion to the event loop and let the window
    // outlive its holder. The pointer is null if the window has already gone, and deleting null
    // does nothing.
    delete window_.data();
}

void OpenContactsWindow::hold(ContactsWindow* window) {
    // Holding the same window again must not close it, hence the comparison.
    if (window_ && window_ != window) window_->close();
    window_ = window;
}

}  // namespace lumarix
