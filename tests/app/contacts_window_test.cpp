#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/texts/texts.hpp"
#include "app/window/contact_email.hpp"
#include "app/window/contacts_window.hpp"
#include "tests/app/recording_services.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

using testing::RecordingApp;
using testing::rendered_pixel;

// Far longer than any restore takes; only a hang reaches it.
constexpr int kPatienceMs = 10000;

// Reads the English table whatever language the application is in, so it suits expectations in
// tests that have not toggled the language.
QString en(const char* key) {
    return QString::fromStdString(lookup_text(LANG, "en", key));
}

class ContactsWindowTest : public ::testing::Test {
  protected:
    // Dereferences shown.app, so it must not be called after a test has reset that pointer.
    App& app() { return *shown.app; }

    // The contacts window open over the main window, or nullptr.
    ContactsWindow* open_window() {
        ContactsWindow* open = nullptr;
        // findChildren also returns a window that was closed but not yet deleted, since it stays a
        // child until then. Skipping invisible ones keeps such a leftover from being taken for the
        // open window.
        for (ContactsWindow* window : shown.window->findChildren<ContactsWindow*>()) {
            if (!window->isVisible()) continue;
            // Two visible windows break the rule of one at a time, so this throws instead of
            // quietly answering the first.
            if (open) throw std::runtime_error("two contacts windows are open");
            open = window;
        }
        return open;
    }

    // Presses the contacts button of the main window and answers the window it opened.
    ContactsWindow& open() {
        // The lookup goes by object name, so renaming the button in the main window makes every
        // test that calls open() throw here.
        auto* button = shown.window->findChild<QPushButton*>(QStringLiteral("contacts_btn"));
        if (!button) throw std::runtime_error("no contacts button");
        QTest::mouseClick(button, Qt::LeftButton);
        ContactsWindow* window = open_window();
        if (!window) throw std::runtime_error("the contacts button opened no window");
        return *window;
    }
    // Finds a child by both widget type and object name. A miss throws, which fails the test with
    // the missing name instead of binding a reference to null.
    template <typename Widget>
    static Widget& part(ContactsWindow& window, const char* name) {
        auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
        if (!widget) throw std::runtime_error(std::string("no widget named ") + name);
        return *widget;
    }
    static QColor text_colour(QWidget& widget) {
        // Colours given by a style sheet reach the palette when the widget is polished, which Qt
        // may put off until it is first shown. Without this call the palette could still hold the
        // default colour.
        widget.ensurePolished();
        return widget.palette().color(widget.foregroundRole());
    }
    // Closes `window` with its close button and waits until it is gone.
    static void close_and_wait(ContactsWindow& window) {
        // The QPointer turns null when the window is deleted. After this helper succeeds, the
        // caller's reference dangles and must not be used again.
        QPointer<ContactsWindow> watched(&window);
        QTest::mouseClick(&part<QPushButton>(window, "close_btn"), Qt::LeftButton);
        // A fatal assertion leaves this helper but not the calling test, so the caller runs on
        // even when the wait has timed out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, kPatienceMs));
    }

    // GoogleTest builds a new fixture for each test, so language, recorded copies and recorded
    // errors do not carry over from one test to the next.
    RecordingApp shown;
};

// Goes through both languages in one application, closing the window in between, so the second
// round shows that texts are looked up again at opening.
TEST_F(ContactsWindowTest, ShowsItsTextsInTheLanguageCurrentWhenItOpens) {
    struct Case {
        const char* lang;
        QString title;
        QString copy;
        QString close;
        QString copied;
    };
    const Case cases[] = {
        {"en", QStringLiteral("Contact Information"), QString::fromUtf8("\U0001F4CB Copy Email"),
         QStringLiteral("Close"), QString::fromUtf8("\u2705 Email copied to clipboard!")},
        {"ru",
         QString::fromUtf8("\u041A\u043E\u043D\u0442\u0430\u043A\u0442\u043D\u0430\u044F "
                           "\u0438\u043D\u0444\u043E\u0440\u043C\u0430\u0446\u0438\u044F"),
         QString::fromUtf8("\U0001F4CB \u041A\u043E\u043F\u0438\u0440\u043E\u0432\u0430\u0442"
                           "\u044C Email"),
         QString::fromUtf8("\u0417\u0430\u043A\u0440\u044B\u0442\u044C"),
         QString::fromUtf8("\u2705 Email \u0441\u043A\u043E\u043F\u0438\u0440\u043E\u0432\u0430"
                           "\u043D \u0432 \u0431\u0443\u0444\u0435\u0440 \u043E\u0431\u043C"
                           "\u0435\u043D\u0430!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // The toggle switches between the two languages, so it is called when the current one
        // differs from the wanted one. In the second round the code is still "en", and one toggle
        // gives "ru".
        if (shown.model.language.code() != c.lang) app()._toggle_language();
        ContactsWindow& window = open();
        EXPECT_EQ(window.windowTitle(), c.title);
        EXPECT_EQ(part<QLabel>(window, "email_caption_lbl").text(), QStringLiteral("Email:"));
        EXPECT_EQ(window.email_label->text(), contact_email());
        EXPECT_EQ(part<QPushButton>(window, "copy_btn").text(), c.copy);
        EXPECT_EQ(part<QPushButton>(window, "close_btn").text(), c.close);
        // Called directly, without a click, because this test is about the resulting text and its
        // fit, not about the button.
        window._copy_email();
        EXPECT_EQ(window.email_label->text(), c.copied);
        // The longer message is wrapped and, where it must be, made smaller: never cut.
        QLabel& label = *window.email_label;
        // Takes 15 pixels off the left and right and 8 off the top and bottom, so a label 200 by
        // 40 would leave 170 by 24 for the text.
        const QRect box = label.rect().marginsRemoved(QMargins(15, 8, 15, 8));
        // Measures with the label's present font and with word wrapping, so a message that needs
        // two lines counts with its full height. A rectangle reaching outside the box would mean
        // clipped text.
        const QRect drawn =
            QFontMetrics(label.font())
                .boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, label.text());
        EXPECT_TRUE(box.contains(drawn)) << drawn.width() << "x" << drawn.height();
        EXPECT_LE(label.font().pointSize(), 12);
        close_and_wait(window);
    }
}

// Checks the window properties that make it a dialog of the main window: its own top-level window,
// owned by the main one, blocking the application and not resizable.
TEST_F(ContactsWindowTest, IsAFixedSizeModalWindowOverTheMainWindowCentredOnTheScreen) {
    ContactsWindow& window = open();
    EXPECT_TRUE(window.isWindow());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.parentWidget(), shown.window.get());
    // Fatal because the next line dereferences the handle. A widget has a native window handle
    // once it has been created as a window.
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->transientParent(), shown.window->windowHandle());
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    EXPECT_EQ(window.size(), QSize(420, 160));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), QSize(420, 160));
    EXPECT_EQ(window.maximumSize(), QSize(420, 160));
    // Uses the whole screen geometry, not the part left free by task bars, so the expected
    // position is the centre of the full screen.
    const QSize screen = shown.window->screen()->geometry().size();
    EXPECT_EQ(window.pos(), QPoint((screen.width() - 420) / 2, (screen.height() - 160) / 2));
    // Samples a point just inside two opposite corners, here (2, 2) and (417, 157), to see that
    // the background reaches across the window.
    EXPECT_EQ(rendered_pixel(window, {2, 2}), QColor("#1e1e1e"));
    EXPECT_EQ(rendered_pixel(window, {window.width() - 3, window.height() - 3}), QColor("#1e1e1e"));
    close_and_wait(window);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Tests the arithmetic without a window or a real screen. For 1365 by 768 the spare space is 945
// by 608, and halving gives 472.5 and 304, so the corner is (472, 304). A screen one pixel larger
// than the window each way gives half a pixel, which becomes 0.
TEST(ContactsWindowPosition, CentresOnTheScreenWithHalvesRoundedDown) {
    struct Case {
        QSize screen;
        QPoint corner;
    };
    for (const Case& c :
         {Case{{1365, 768}, {472, 304}}, Case{{1366, 769}, {473, 304}},
          Case{{1920, 1080}, {750, 460}}, Case{{421, 161}, {0, 0}}, Case{{420, 160}, {0, 0}}}) {
        EXPECT_EQ(contacts_window_position(c.screen), c.corner)
            << c.screen.width() << "x" << c.screen.height();
    }
}

// Colours are checked in two ways: text through the palette, backgrounds by rendering the widget
// and reading a pixel near its corner, away from the text.
TEST_F(ContactsWindowTest, WidgetsHaveTheirColoursAndFonts) {
    ContactsWindow& window = open();
    auto& caption = part<QLabel>(window, "email_caption_lbl");
    EXPECT_EQ(text_colour(caption), QColor("#cccccc"));
    EXPECT_EQ(rendered_pixel(caption, {1, 1}), QColor("#1e1e1e"));
    // Reads the first requested family, not the font actually drawn, so the check also holds on a
    // machine where that font is not installed.
    EXPECT_EQ(caption.font().families().value(0), QStringLiteral("Segoe UI"));
    EXPECT_EQ(caption.font().pointSize(), 11);
    EXPECT_FALSE(caption.font().bold());

    QLabel& address = *window.email_label;
    EXPECT_EQ(text_colour(address), QColor("#ffffff"));
    EXPECT_EQ(rendered_pixel(address, {2, 2}), QColor("#252526"));
    EXPECT_EQ(address.font().families().value(0), QStringLiteral("Consolas"));
    EXPECT_EQ(address.font().pointSize(), 12);
    EXPECT_TRUE(address.font().bold());

    struct Button {
        const char* name;
        const char* face;
        const char* pressed;
    };
    for (const Button& b :
         {Button{"copy_btn", "#0078d7", "#106ebe"}, Button{"close_btn", "#333333", "#444444"}}) {
        SCOPED_TRACE(b.name);
        auto& button = part<QPushButton>(window, b.name);
        EXPECT_EQ(text_colour(button), QColor("#ffffff"));
        EXPECT_EQ(button.font().families().value(0), QStringLiteral("Segoe UI"));
        EXPECT_EQ(button.font().pointSize(), 10);
        EXPECT_TRUE(button.font().bold());
        EXPECT_EQ(rendered_pixel(button, {2, 2}), QColor(b.face));
        // setDown changes the look without emitting a click, so the copy button copies nothing and
        // the close button leaves the window open for the layout checks below.
        button.setDown(true);
        EXPECT_EQ(rendered_pixel(button, {2, 2}), QColor(b.pressed));
        EXPECT_EQ(text_colour(button), QColor("#ffffff"));
        button.setDown(false);
    }
    // Top to bottom and each centred across the window.
    auto& copy = part<QPushButton>(window, "copy_btn");
    auto& close = part<QPushButton>(window, "close_btn");
    // Maps the widget's centre into window coordinates, because positions relative to nested
    // parents could not be compared with each other.
    const auto centre_x = [&](QWidget& widget) {
        return widget.mapTo(&window, widget.rect().center()).x();
    };
    // 210 is half the window width of 420. One pixel of slack is allowed because rect().center()
    // is a whole number and cannot hit the middle of an even width exactly.
    EXPECT_LE(std::abs(centre_x(caption) - 210), 1);
    EXPECT_LE(std::abs(centre_x(close) - 210), 1);
    // Compares the caption's bottom edge with the top edge of the address, so overlapping widgets
    // fail as well as swapped ones.
    EXPECT_LT(caption.mapTo(&window, QPoint(0, caption.height())).y(),
              address.mapTo(&window, QPoint(0, 0)).y());
    EXPECT_LT(copy.mapTo(&window, QPoint(0, copy.height())).y(),
              close.mapTo(&window, QPoint(0, 0)).y());
    // The address and the copy button sit side by side: the right edge of the address must come
    // before the button's left edge.
    EXPECT_LT(address.mapTo(&window, QPoint(address.width(), 0)).x(),
              copy.mapTo(&window, QPoint(0, 0)).x());
    EXPECT_LE(close.mapTo(&window, QPoint(0, close.height())).y(), window.height());
}

// Follows one copy from the click to the restored address, checking text, colour and font size at
// the end, since the notice may change all three.
TEST_F(ContactsWindowTest, CopyPutsExactlyTheAddressOnTheClipboardAndRestoresItLater) {
    ContactsWindow& window = open();
    // Taken before the click, to compare with the geometry while the longer notice is shown.
    const QRect label_area = window.email_label->geometry();
    QTest::mouseClick(&part<QPushButton>(window, "copy_btn"), Qt::LeftButton);

    // Fatal, since indexing an empty list on the next line would be undefined behaviour.
    ASSERT_EQ(shown.clipboard->texts.size(), 1u);
    EXPECT_EQ(shown.clipboard->texts[0], contact_email());
    // Without this, an empty address would satisfy the comparison above.
    EXPECT_FALSE(contact_email().isEmpty());
    EXPECT_EQ(window.email_label->text(), en("copied"));
    EXPECT_EQ(text_colour(*window.email_label), QColor("#4caf50"));
    EXPECT_EQ(window.email_label->geometry(), label_area);  // nothing around it moves
    EXPECT_EQ(window.pending_restores(), 1);

    // The restore runs from a timer, so the wait has to process events. It ends as soon as the
    // count reaches zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pending_restores() == 0; }, kPatienceMs));
    EXPECT_EQ(window.email_label->text(), contact_email());
    EXPECT_EQ(text_colour(*window.email_label), QColor("#ffffff"));
    EXPECT_EQ(window.email_label->font().pointSize(), 12);
    EXPECT_TRUE(shown.dialogs->errors.empty());
    close_and_wait(window);
}

TEST_F(ContactsWindowTest, EveryCopyStartsItsOwnRestore) {
    ContactsWindow& window = open();
    window._copy_email();
    // Sets the two restores half a second apart. If they ran out together, the wait below could
    // miss the moment when exactly one is pending.
    QTest::qWait(500);
    window._copy_email();
    EXPECT_EQ(window.pending_restores(), 2);
    EXPECT_EQ(window.email_label->text(), en("copied"));

    // The first copy's restore brings the address back while the second's is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pending_restores() < 2; }, kPatienceMs));
    EXPECT_EQ(window.pending_restores(), 1);
    EXPECT_EQ(window.email_label->text(), contact_email());
    EXPECT_EQ(text_colour(*window.email_label), QColor("#ffffff"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pending_restores() == 0; }, kPatienceMs));
    EXPECT_EQ(window.email_label->text(), contact_email());
    EXPECT_EQ(text_colour(*window.email_label), QColor("#ffffff"));
    // Both copies must have reached the clipboard, so a second copy made while the notice is
    // showing still takes the real address and not the notice.
    EXPECT_EQ(shown.clipboard->texts, (std::vector<QString>{contact_email(), contact_email()}));
    close_and_wait(window);
}

// A restore left running after closing would touch a deleted label, so closing itself has to drop
// it, before the deletion.
TEST_F(ContactsWindowTest, ClosingBeforeTheRestoreDropsIt) {
    ContactsWindow& window = open();
    QPointer<ContactsWindow> watched(&window);
    window._copy_email();
    ASSERT_EQ(window.pending_restores(), 1);
    // Called directly so that no events run before the next checks, which look at the window
    // between its closing and its deletion.
    window.close();
    // Closed but not yet deleted: the restore is already dropped.
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(window.pending_restores(), 0);
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, kPatienceMs));
    EXPECT_TRUE(shown.window->findChildren<ContactsWindow*>().isEmpty());
    // Past the time the restore would have run; a touch of the deleted window
    // would be caught by the address sanitizer.
    QTest::qWait(2500);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(shown.dialogs->errors.empty());
}

// A failed copy must leave no trace in the window: no notice, no pending restore, and the address
// still in its normal colour.
TEST_F(ContactsWindowTest, AFailingClipboardIsReportedAndTheWindowStaysUsable) {
    ContactsWindow& window = open();
    shown.clipboard->failure = "the display has no clipboard owner";
    QTest::mouseClick(&part<QPushButton>(window, "copy_btn"), Qt::LeftButton);

    ASSERT_EQ(shown.dialogs->errors.size(), 1u);
    EXPECT_EQ(shown.dialogs->errors[0].title, QStringLiteral("Error"));
    EXPECT_EQ(shown.dialogs->errors[0].message,
              QStringLiteral("Could not copy to clipboard: the display has no clipboard owner"));
    EXPECT_EQ(window.email_label->text(), contact_email());
    EXPECT_EQ(text_colour(*window.email_label), QColor("#ffffff"));
    EXPECT_EQ(window.pending_restores(), 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(open_window(), &window);

    // Clears the failure to show that the same window can copy afterwards. The single recorded
    // text also proves that the failed attempt recorded nothing.
    shown.clipboard->failure.reset();
    QTest::mouseClick(&part<QPushButton>(window, "copy_btn"), Qt::LeftButton);
    EXPECT_EQ(shown.clipboard->texts, std::vector<QString>{contact_email()});
    EXPECT_EQ(window.email_label->text(), en("copied"));
    EXPECT_EQ(shown.dialogs->errors.size(), 1u);
    close_and_wait(window);
}

TEST_F(ContactsWindowTest, WhileOpenTheMainWindowTakesNoInputButTimersRun) {
    QWindow* main_window = shown.window->windowHandle();
    ThemedButton* clear = testing::widgets_of(*shown.window).clear_btn;
    // The click goes to the main window's handle, so the button's centre has to be given in that
    // window's coordinates.
    const QPoint on_clear = clear->mapTo(shown.window.get(), clear->rect().center());
    ContactsWindow& window = open();
    const QString before = shown.model.status.get();

    // Input sent to the window handle enters through Qt's platform layer, where a modal window
    // blocks the others, so this tests the real blocking.
    QTest::mouseClick(main_window, Qt::LeftButton, Qt::NoModifier, on_clear);
    QTest::keyClick(main_window, Qt::Key_Space);
    EXPECT_EQ(shown.model.status.get(), before);

    bool fired = false;
    // The handle must stay alive during the wait, because dropping it cancels the timer.
    OneShotTimer timer = OneShotTimer::start(10, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, kPatienceMs));

    close_and_wait(window);
    // The same click now clears, which shows that the earlier one was aimed correctly and had been
    // held back by the modal window.
    QTest::mouseClick(main_window, Qt::LeftButton, Qt::NoModifier, on_clear);
    EXPECT_EQ(shown.model.status.get(), en("status_cleared"));
}

TEST_F(ContactsWindowTest, EachPressBuildsANewWindow) {
    QPointer<ContactsWindow> first(&open());
    // Leaves a restore pending at closing, so the next window's count of zero shows that nothing
    // is carried over.
    first->_copy_email();
    close_and_wait(*first);
    EXPECT_TRUE(first.isNull());
    app()._toggle_language();
    ContactsWindow& second = open();
    EXPECT_EQ(second.windowTitle(),
              QString::fromStdString(lookup_text(LANG, "ru", "contacts_title")));
    EXPECT_EQ(second.email_label->text(), contact_email());
    EXPECT_EQ(second.pending_restores(), 0);
    close_and_wait(second);
}

TEST_F(ContactsWindowTest, OpeningAgainFromCodeClosesTheEarlierWindow) {
    QPointer<ContactsWindow> first(&open());
    first->_copy_email();
    app()._show_contacts();  // the button cannot be reached while one is open
    ContactsWindow* second = open_window();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    // The earlier window may already be deleted or just hidden, and both are accepted. Testing for
    // null first keeps the second half from dereferencing a deleted window.
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_TRUE(first.isNull() || first->pending_restores() == 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, kPatienceMs));
    EXPECT_EQ(QApplication::activeModalWidget(), second);
    close_and_wait(*second);
}

// Destroying the controller must delete the window right there: the pointer is checked with no
// event processing in between.
TEST_F(ContactsWindowTest, GoesWithTheControllerThatOpenedIt) {
    QPointer<ContactsWindow> window(&open());
    window->_copy_email();
    shown.app.reset();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Lets the event loop run briefly, so that anything still queued for the deleted window would
    // show itself.
    QTest::qWait(100);
}

TEST(ContactEmail, IsTheBuildSetting) {
    EXPECT_EQ(contact_email(), QStringLiteral(LUMARIX_CONTACT_EMAIL_SETTING));
}

}  // namespace
}  // namespace lumarix
