/*
 * Drives a whole application window with made-up drops, mouse presses and keys, and checks the
 * images, buttons and status line that result. Files are decoded and previews computed in the
 * background, so a test waits for the files first and for the preview after that, before it reads
 * what they changed. The command line is tested at three levels: the parser alone, the built
 * program as a child process, and the opening of the named files in a window.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "app/command_line.hpp"
#include "app/texts/hint_texts.hpp"
#include "app/toolkit/framed_group.hpp"
#include "app/window/display_fit.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::Workflow;

// The expected text is looked up by key, so rewording a hint needs no change in these tests.
QString hint_en(const char* key) {
    return QString::fromStdString(lookup_text(HINTS, "en", key));
}

// The name must be the object name of a group in the window: findChild gives null for an unknown
// one, and the result is dereferenced at once.
FramedGroup& group(Workflow& flow, const char* name) {
    return *flow.shown->window->findChild<FramedGroup*>(name);
}

// The highlight is recognised by its colour in the group's style sheet. The search is
// case-sensitive, so the colour has to be written the same way there.
bool highlighted(const FramedGroup& g) {
    return g.styleSheet().contains(QStringLiteral("#0078d7"));
}

// Drags `data` over `target` and drops it there, as the toolkit delivers a drop.
void drag_and_drop(QWidget& target, QMimeData& data, bool* highlighted_while_over = nullptr,
                   FramedGroup* g = nullptr) {
    // Both events carry the middle of the target. They only point to the data, which the caller
    // must keep alive until the drop has been handled.
    const QPointF at(target.width() / 2.0, target.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    // sendEvent returns after the handler has run, so this sees the group between the enter and
    // the drop. A caller that asks for the highlight must pass the group as well.
    if (highlighted_while_over) *highlighted_while_over = highlighted(*g);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent whatever the answer to the enter event was, so data refused on entering is
    // tried against the drop handler too.
    QCoreApplication::sendEvent(&target, &drop);
}

QImage picture_of(const QLabel& panel) {
    // The pixmap may be stored in another format, and QImages of different formats are never
    // equal. Both sides of a comparison are therefore brought to RGB888.
    return panel.pixmap().toImage().convertToFormat(QImage::Format_RGB888);
}

QImage fitted(const RgbImage& image, QSize box) {
    const RgbImage f = fitted_for_display(image, box);
    // The QImage wraps the pixels of the local image and needs its row length, since rows may be
    // padded. The copy gives the caller pixels that outlive this function.
    return QImage(f.mat().data, f.cols(), f.rows(), static_cast<qsizetype>(f.mat().step),
                  QImage::Format_RGB888)
        .copy();
}

TEST(Drops, OneImageFileDroppedOnAGroupLoadsItThereAsTheButtonWould) {
    std::vector<QString> said;  // outlives the window that says them
    Workflow flow;
    // Every status line is kept, not just the last, because a later line can replace the one
    // looked for before the test reads it.
    flow.shown->model.status.observe([&said](const QString& line) { said.push_back(line); });
    const RgbImage reference = test::veined_rgb(60, 80, 1);
    const RgbImage target = test::veined_rgb(50, 40, 2);
    struct Case {
        const char* group;
        const RgbImage* image;
        const char* status_prefix;
    };
    // The status gives width before height, while veined_rgb takes rows first: the 60 by 80
    // reference is announced as 80 x 60. The reference goes first, so the second drop completes
    // the pair and brings a preview.
    for (const Case& c : {Case{"lf", &reference, "\u2705 Reference: 80\u00D760 px"},
                          Case{"rt", &target, "\u2705 Target: 40\u00D750 px"}}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(flow.files.png(QString(c.group) + ".png", *c.image))});
        bool lit = false;
        // Lines of the previous case are dropped, so that only this drop can supply the expected
        // one.
        said.clear();
        drag_and_drop(group(flow, c.group), data, &lit, &group(flow, c.group));
        ASSERT_TRUE(flow.wait_for_files());  // the file is decoded in the background
        EXPECT_TRUE(lit) << c.group;
        EXPECT_FALSE(highlighted(group(flow, c.group))) << c.group;
        // Said when it was shown; the preview that follows at once may say more.
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&c](const QString& line) {
            return line.startsWith(QString::fromUtf8(c.status_prefix));
        })) << flow.status().toStdString();
    }
    EXPECT_TRUE(flow.images().src() == reference);
    EXPECT_TRUE(flow.images().tgt() == target);
    EXPECT_TRUE(flow.w().proc_btn->isEnabled());
    ASSERT_TRUE(flow.wait_for_preview());  // the target load brought its preview
    EXPECT_FALSE(flow.images().res().empty());
    // A drop brings its own path, so no file dialog may have been opened on the way.
    EXPECT_TRUE(flow.dialogs->open_asked.empty());
}

TEST(Drops, ADropItCannotUseChangesNothingAndTheStatusSaysWhy) {
    Workflow flow;
    const RgbImage reference = test::veined_rgb(60, 80, 1);
    // With a reference loaded and no target, a wrong load shows on either side: the reference
    // would differ or the target would no longer be empty.
    flow.load_reference(reference);
    const QString good = flow.files.png("good.png", test::veined_rgb(10, 10, 3));
    // The name has an image's extension but the bytes are no image, so the trouble appears only
    // once the file is read in the background.
    const QString damaged = flow.files.raw("damaged.tga", std::string(40, '\x07'));
    struct Case {
        const char* what;
        QList<QUrl> urls;
        QString text;
        QString status_prefix;
        bool lights;  // a single local file looks droppable until it is read
    };
    const Case cases[] = {
        {"two files",
         {QUrl::fromLocalFile(good), QUrl::fromLocalFile(good)},
         {},
         hint_en("drop_several"),
         false},
        {"a web address",
         {QUrl(QStringLiteral("https://example.org/x.png"))},
         {},
         hint_en("drop_not_file"),
         false},
        {"plain text", {}, QStringLiteral("some words"), hint_en("drop_not_file"), false},
        {"a damaged file",
         {QUrl::fromLocalFile(damaged)},
         {},
         QStringLiteral("\u274C Error: damaged.tga: "),
         true},
    };
    for (const Case& c : cases) {
        for (const char* name : {"lf", "rt"}) {
            SCOPED_TRACE(std::string(c.what) + " on " + name);
            QMimeData data;
            // Only what the case names is set, so the data offers no empty list of addresses or
            // empty text beside it.
            if (!c.urls.isEmpty()) data.setUrls(c.urls);
            if (!c.text.isEmpty()) data.setText(c.text);
            // Starts as the opposite of what is expected, so the check below can pass only on a
            // value that drag_and_drop wrote.
            bool lit = !c.lights;
            drag_and_drop(group(flow, name), data, &lit, &group(flow, name));
            ASSERT_TRUE(flow.wait_for_files());
            EXPECT_EQ(lit, c.lights);
            EXPECT_FALSE(highlighted(group(flow, name)));
            EXPECT_TRUE(flow.images().src() == reference);
            EXPECT_TRUE(flow.images().tgt().empty());
            // Processing needs both images, so with the reference alone its button must still be
            // disabled.
            EXPECT_FALSE(flow.w().proc_btn->isEnabled());
            // Only the start is compared: for the damaged file the reason that follows the name is
            // left open.
            EXPECT_TRUE(flow.status().startsWith(c.status_prefix)) << flow.status().toStdString();
        }
    }
}

TEST(HoldToCompare, ShowsTheTargetAsLoadedWhileHeldAndWhatWasShownAfter) {
    Workflow flow;
    const RgbImage target = test::veined_rgb(300, 400, 2);
    flow.load_target(target);
    QLabel& panel = *flow.w().tgt_panel;
    const QPoint middle(panel.width() / 2, panel.height() / 2);
    // Nothing but the target on the panel: holding changes nothing.
    QTest::mousePress(&panel, Qt::LeftButton, {}, middle);
    EXPECT_EQ(picture_of(panel), fitted(target, flow.fitting_box()));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, middle);

    flow.load_reference(test::veined_rgb(200, 300, 1));
    // Asks for a preview the way a moved slider does. Both images are loaded by now, so there is
    // one to wait for.
    flow.app()._on_slider_change();
    ASSERT_TRUE(flow.wait_for_preview());
    const QImage preview = picture_of(panel);
    // If the preview looked like the loaded target, the checks below could not tell holding from
    // not holding, so the test stops here.
    ASSERT_NE(preview, fitted(target, flow.fitting_box()));
    const QString status = flow.status();

    QTest::mousePress(&panel, Qt::LeftButton, {}, middle);
    EXPECT_EQ(picture_of(panel), fitted(target, flow.fitting_box()));
    // Holding swaps the picture only. The status line and the save button belong to the result,
    // which is still there.
    EXPECT_EQ(flow.status(), status);
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, middle);
    EXPECT_EQ(picture_of(panel), preview);
    QTest::mousePress(&panel, Qt::RightButton, {}, middle);  // only the main button compares
    EXPECT_EQ(picture_of(panel), preview);
    QTest::mouseRelease(&panel, Qt::RightButton, {}, middle);
    // The tip has one line for each gesture of the panel, and their order is checked as well.
    EXPECT_EQ(panel.toolTip(), hint_en("tip_compare") + "\n" + hint_en("tip_target_region") + "\n" +
                                   hint_en("tip_zoom"));
}

TEST(Shortcuts, EachPressesItsButtonOnlyWhileTheButtonIsEnabled) {
    Workflow flow;
    QMainWindow& window = *flow.shown->window;
    window.activateWindow();
    // Shortcuts are delivered only in the active window, and activation is asynchronous, so the
    // keys must wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // At start process and save are disabled: their keys do nothing (no dialog, no run).
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_Return));
    QTest::keySequence(&window, QKeySequence(QKeySequence::Save));
    EXPECT_EQ(flow.app().runs_in_progress(), 0u);
    EXPECT_TRUE(flow.dialogs->save_asked.empty());

    // The answers stand in the order of the keys below: Open loads the target, Ctrl+Shift+O the
    // reference.
    flow.dialogs->open_answers = {flow.files.png("t.png", test::veined_rgb(30, 40, 1)),
                                  flow.files.png("r.png", test::veined_rgb(20, 20, 2))};
    QTest::keySequence(&window, QKeySequence(QKeySequence::Open));
    ASSERT_TRUE(flow.wait_for_files());
    EXPECT_FALSE(flow.images().tgt().empty());
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    ASSERT_TRUE(flow.wait_for_files());
    EXPECT_FALSE(flow.images().src().empty());
    // The preview started by the second load is let finish before the full run is asked for.
    ASSERT_TRUE(flow.wait_for_preview());

    ::testing::internal::CaptureStdout();
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Checked before waiting, while the run is still under way: the disabled button is the sign
    // that the key reached it.
    EXPECT_FALSE(flow.w().proc_btn->isEnabled());  // the run started
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(flow.images().full_res_result().empty());
    // QFileDialog gives a null string when it is cancelled. The test needs no saved file, only the
    // question; a count of one also shows that the earlier press, with the button disabled, asked
    // nothing.
    flow.dialogs->save_answers = {QString()};
    QTest::keySequence(&window, QKeySequence(QKeySequence::Save));
    EXPECT_EQ(flow.dialogs->save_asked.size(), 1u);

    struct Tip {
        QPushButton* button;
        QKeySequence keys;
    };
    for (const Tip& t : {Tip{flow.w().btn_load_tgt, QKeySequence(QKeySequence::Open)},
                         Tip{flow.w().btn_load_src, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
                         Tip{flow.w().proc_btn, QKeySequence(Qt::CTRL | Qt::Key_Return)},
                         Tip{flow.w().save_btn, QKeySequence(QKeySequence::Save)}}) {
        // The shortcut is the first line of the tip; whatever follows is not compared. The native
        // form is used because key names differ between platforms.
        EXPECT_EQ(t.button->toolTip().section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Shortcut: ") + t.keys.toString(QKeySequence::NativeText));
    }
    // The tips are set again when the language changes, so both a button's and the panel's must
    // now begin in Russian.
    flow.app()._toggle_language();
    EXPECT_TRUE(flow.w().save_btn->toolTip().startsWith(
        QString::fromUtf8("\u0421\u043E\u0447\u0435\u0442\u0430\u043D\u0438\u0435")));
    EXPECT_TRUE(flow.w().tgt_panel->toolTip().startsWith(
        QString::fromStdString(lookup_text(HINTS, "ru", "tip_compare"))));
}

TEST(CommandLine, NamesAtMostAReferenceAndATarget) {
    struct Case {
        QStringList arguments;
        QString reference, target;
        bool help, version, error;
    };
    // A double dash ends the options, and only the first one does: in the case with two, the
    // second is the target's name. A single dash is a plain file name. Asking for help does not
    // discard a file named beside it.
    const Case cases[] = {
        {{}, {}, {}, false, false, false},
        {{"ref.png"}, "ref.png", {}, false, false, false},
        {{"ref.png", "tgt.tga"}, "ref.png", "tgt.tga", false, false, false},
        {{"a", "b", "c"}, {}, {}, false, false, true},
        {{"--help"}, {}, {}, true, false, false},
        {{"-h", "x.png"}, "x.png", {}, true, false, false},
        {{"--version"}, {}, {}, false, true, false},
        {{"--frobnicate"}, {}, {}, false, false, true},
        {{"--", "-odd name.png"}, "-odd name.png", {}, false, false, false},
        {{"--", "--help", "--"}, "--help", "--", false, false, false},
        {{"-"}, "-", {}, false, false, false},
    };
    for (const Case& c : cases) {
        const StartFiles s = parse_command_line(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(s.error.isEmpty(), !c.error) << what;
        // After an error the other fields are not looked at, so the table leaves them at their
        // defaults.
        if (c.error) continue;
        EXPECT_EQ(s.reference, c.reference) << what;
        EXPECT_EQ(s.target, c.target) << what;
        EXPECT_EQ(s.help, c.help) << what;
        EXPECT_EQ(s.version, c.version) << what;
    }
}

// The program itself, for what its start does before any window: after "--" every argument is
// a file name, for the toolkit too, so each line here names three files, which is an error.
TEST(CommandLine, EveryArgumentAfterTheEndOfOptionsIsAFileName) {
    struct Case {
        QStringList arguments;
        int exit_code;
        QString out, err;  // what standard output starts with; a part of standard error
    };
    const QString usage = QStringLiteral("usage: lumarix [REFERENCE [TARGET]]");
    const QString three = QStringLiteral("lumarix: at most two files");
    // Had the toolkit taken "-platform offscreen" for itself, one file would be left and a window
    // would open instead of the error. In "a -- - --" the names are "a", "-" and "--". A lone dash
    // does not end the options, so the help after it still counts.
    const Case cases[] = {
        {{"--", "--help", "a", "b"}, 2, {}, three},
        {{"--", "-h", "--version", "b"}, 2, {}, three},
        {{"--", "-qwindowtitle", "a", "b"}, 2, {}, three},  // not the toolkit's option
        {{"--", "-platform", "offscreen", "b"}, 2, {}, three},
        {{"a", "--", "-", "--"}, 2, {}, three},
        {{"-", "--help"}, 0, usage, {}},
        {{"--version", "--", "a"}, 0, QStringLiteral("lumarix "), {}},
        {{"--frobnicate", "a"}, 2, {}, QStringLiteral("lumarix: unknown option '--frobnicate'")},
    };
    for (const Case& c : cases) {
        const std::string what = c.arguments.join(' ').toStdString();
        QProcess program;
        program.start(QStringLiteral(LUMARIX_APP_PATH), c.arguments);
        // A start that opened its window would wait for a person: it is ended here.
        if (!program.waitForFinished(60'000)) {
            program.kill();
            // Waits for the killed process to end, so that the QProcess is not destroyed while its
            // child still runs.
            program.waitForFinished();
            ADD_FAILURE() << what << ": still running, its window open";
            continue;
        }
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        // The exit code means something only after a normal exit, so a crash is reported on its
        // own.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << what;
        EXPECT_EQ(program.exitCode(), c.exit_code) << what << ": " << err.toStdString();
        // An empty expectation means that nothing at all may be printed here. For standard error
        // below it demands nothing, since every string contains the empty one.
        EXPECT_TRUE(c.out.isEmpty() ? out.isEmpty() : out.startsWith(c.out))
            << what << ": " << out.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << what << ": " << err.toStdString();
    }
}

TEST(CommandLine, FilesOpenAsIfChosenAndADamagedOneLeavesItsSideEmpty) {
    std::vector<QString> said;  // outlives the window that says them
    Workflow flow;
    flow.shown->model.status.observe([&said](const QString& line) { said.push_back(line); });
    const RgbImage reference = test::veined_rgb(60, 80, 1);
    const RgbImage target = test::veined_rgb(50, 40, 2);
    const QString ref_path = flow.files.png("r.png", reference);
    const QString tgt_path = flow.files.png("t.png", target);
    // The file begins with the PNG signature, but no image follows it.
    const QString damaged = flow.files.raw("broken.png", "\x89PNG\r\n\x1a\n...");

    flow.app().open_files(ref_path, tgt_path);
    ASSERT_TRUE(flow.wait_for_files());  // one after the other, in the background
    EXPECT_TRUE(flow.images().src() == reference);
    EXPECT_TRUE(flow.images().tgt() == target);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_FALSE(flow.images().res().empty());
    // Said when the target was shown, before the preview's own lines.
    EXPECT_NE(std::find(said.begin(), said.end(),
                        QString::fromUtf8("\u2705 Target: 40\u00D750 px. Adjust sliders!")),
              said.end());

    // A second window starts with both sides empty, so nothing from the first can pass for a
    // result of this start.
    Workflow second;
    second.app().open_files(damaged, tgt_path);
    ASSERT_TRUE(second.wait_for_files());
    // The reference fails and the target still loads: one bad file does not stop the other.
    EXPECT_TRUE(second.images().src().empty());
    EXPECT_TRUE(second.images().tgt() == target);
    // When both files are done, the line still tells of the damaged one, not of the target that
    // loaded.
    EXPECT_TRUE(second.status().startsWith(QStringLiteral("\u274C Error: broken.png: ")))
        << second.status().toStdString();
}

}  // namespace
}  // namespace lumarix
