// Loading, saving and full runs in the background: the window answers while they
// run, the progress strip shows each with Cancel, a load overtaken is dropped, a
// save is never left half-written, an unsaved full result is asked about before
// it is lost, and the dialogs' folders and the window's place outlast a session.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "app/texts/hint_texts.hpp"
#include "app/texts/texts.hpp"
#include "app/window/progress_strip.hpp"
#include "export/bit_depth.hpp"
#include "export/file_progress.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "export/image_writing.hpp"
#include "support/test_images.hpp"
#include "support/test_support.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::DialogScript;
using testing::en;
using testing::ImageFolder;
using testing::Runs;
using testing::ScriptedDialogs;
using testing::Workflow;

// Tests name a key of HINTS and a language instead of spelling the wording out. en() from the test
// helpers serves the texts expected in English without a language argument.
QString hint(const char* lang, const char* key) {
    return QString::fromStdString(lookup_text(HINTS, lang, key));
}

// findChild searches the window's children by object name and gives null when there is none. The
// result is dereferenced at once, so the window must exist and hold a strip named progress_strip.
ProgressStrip& strip_of(Workflow& flow) {
    return *flow.shown->window->findChild<ProgressStrip*>(QStringLiteral("progress_strip"));
}

// A hidden strip gives an empty string, so comparing with QString() below is how the tests check
// that no step is being shown.
QString step_shown(Workflow& flow) {
    ProgressStrip& strip = strip_of(flow);
    if (!strip.isVisible()) return {};
    return strip.findChild<QLabel*>(QStringLiteral("progress_name"))->text();
}

void press_cancel(Workflow& flow) {
    QTest::mouseClick(strip_of(flow).findChild<QPushButton*>(QStringLiteral("progress_cancel")),
                      Qt::LeftButton);
}

RgbImage decoded(const QString& path) {
    return decode_image_file(path.toStdString());
}

TEST(BackgroundLoading, TheWindowAnswersBeforeTheFileIsDecodedAndTheStripNamesTheStep) {
    Workflow flow;
    // The scripted dialog takes its answer from this list while the click is being handled, so the
    // path has to be queued before the click.
    flow.dialogs->open_answers.push_back(flow.files.png("t.png", test::veined_rgb(300, 400, 1)));
    QTest::mouseClick(flow.w().btn_load_tgt, Qt::LeftButton);
    // The click has been handled; the image is still on its way.
    EXPECT_EQ(flow.app().files_in_progress(), 1u);
    // Together with the count of 1 this pins the state between click and arrival: had the click
    // decoded the file itself, the target would already be filled here.
    EXPECT_TRUE(flow.images().tgt().empty());
    EXPECT_EQ(flow.status(), hint("en", "status_loading"));
    EXPECT_EQ(step_shown(flow), hint("en", "step_loading"));
    // The language button works meanwhile, and the strip follows it.
    QTest::mouseClick(flow.w().lang_btn, Qt::LeftButton);
    EXPECT_EQ(step_shown(flow), hint("ru", "step_loading"));
    ASSERT_TRUE(flow.wait_for_files());
    // veined_rgb takes rows first, so 300 is the height and 400 the width.
    EXPECT_EQ(flow.images().tgt().rows(), 300);
    EXPECT_EQ(step_shown(flow), QString());
}

// Where the bar of a strip that shows `fraction` stands: its maximum and value (0 and 0 while it
// only shows that something is going on).
std::pair<int, int> bar_for(const ProgressStrip::Fraction& fraction) {
    // A strip of its own lets the fraction be drawn after the application's strip has ended its
    // step.
    ProgressStrip strip;
    strip.show_step(QStringLiteral("step"), QStringLiteral("Cancel"), {}, fraction);
    const auto* bar = strip.findChild<QProgressBar*>(QStringLiteral("progress_bar"));
    // QProgressBar shows a busy indicator when its minimum and maximum are both 0, and its value
    // then means nothing, so 0 stands in for it. A fraction of 1.0 gives (1000, 1000), and one
    // without a value gives (0, 0).
    const std::pair<int, int> at{bar->maximum(), bar->maximum() > 0 ? bar->value() : 0};
    strip.end_step();
    return at;
}

TEST(BackgroundLoading, TheStripFollowsTheDecodingOfAFileWhoseReaderCounts) {
    // Four deflate chunks of noise, which our PNG reader unfilters row by row.
    const RgbImage image = test::noise_image(1200, 1000, 4);
    const auto bytes_of = [&image](FileType type) {
        const std::vector<std::uint8_t> file = encode_8bit(image, type, 95);
        return std::string(file.begin(), file.end());
    };
    struct Case {
        const char* name;
        FileType type;
        std::optional<double> at_end;  // nothing: the reader does not count
    };
    const Case cases[] = {{"big.png", FileType::PNG, 1.0},
                          {"big.tga", FileType::TGA, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workflow flow;
        flow.dialogs->open_answers.push_back(flow.files.raw(c.name, bytes_of(c.type)));
        QTest::mouseClick(flow.w().btn_load_tgt, Qt::LeftButton);
        // Kept past the step's end, which the load's arrival brings.
        const ProgressStrip::Fraction fraction = strip_of(flow).fraction();
        // This checks that the strip was given a function to ask, not what the function returns. A
        // TGA load passes here too, although its function yields no value at the end.
        ASSERT_TRUE(fraction);
        ASSERT_TRUE(flow.wait_for_files());
        EXPECT_EQ(flow.images().tgt().rows(), 1000);
        // The copied function is called after the load is over, so whatever it reads has to
        // outlive the step. PNG must end at exactly 1.0, while TGA must still have no value rather
        // than 0.
        EXPECT_EQ(fraction(), c.at_end);
        EXPECT_EQ(bar_for(fraction), c.at_end ? std::pair(1000, 1000) : std::pair(0, 0));
    }
}

// Each case starts a load of the first image, overtakes it at once in its own way, and then checks
// that the first image never reaches the target.
TEST(BackgroundLoading, ALoadOvertakenByALaterLoadClearAllOrCancelIsDropped) {
    const RgbImage first = test::veined_rgb(200, 300, 1);
    const RgbImage second = test::veined_rgb(50, 60, 2);
    struct Case {
        const char* what;
        // Called straight after the click, while the first load is still under way. The path of
        // the second image is used by the later-load case alone.
        std::function<void(Workflow&, const QString& later)> overtake;
        bool second_shown;
        QString status;
    };
    const Case cases[] = {
        {"a later load", [](Workflow& flow, const QString& later) { flow.load_target_file(later); },
         true, QString::fromUtf8("\u2705 Target: 60\u00D750 px. Adjust sliders!")},
        {"Clear All", [](Workflow& flow, const QString&) { flow.app()._clear_all(); }, false,
         en("status_cleared")},
        {"Cancel", [](Workflow& flow, const QString&) { press_cancel(flow); }, false,
         hint("en", "status_load_cancelled")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workflow flow;
        const QString later = flow.files.png("second.png", second);
        flow.dialogs->open_answers.push_back(flow.files.png("first.png", first));
        QTest::mouseClick(flow.w().btn_load_tgt, Qt::LeftButton);
        c.overtake(flow, later);
        ASSERT_TRUE(flow.wait_for_files());
        // A stale result still waiting in the event queue would otherwise be delivered after the
        // checks and go unnoticed.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();  // nothing else arrives
        // The first image fails this either way: it differs from the second in size, and it is not
        // empty.
        EXPECT_TRUE(c.second_shown ? flow.images().tgt() == second : flow.images().tgt().empty());
        EXPECT_EQ(flow.status(), c.status);
        EXPECT_EQ(step_shown(flow), QString());
    }
}

TEST(BackgroundRuns, TheStripCountsTheRunAndCancelStopsItWithoutAnError) {
    Workflow flow(Runs::gated);
    ASSERT_TRUE(flow.load_both(test::veined_rgb(40, 50, 1), test::veined_rgb(60, 70, 2)));
    flow.process();
    // Cancel has to meet a run that has begun. Without this wait the click could come before the
    // work started, and stopping a run would not be tested.
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    EXPECT_EQ(step_shown(flow), hint("en", "step_processing"));
    press_cancel(flow);
    ASSERT_TRUE(flow.wait_for_runs());
    EXPECT_TRUE(flow.gate.stopped(0));
    // A cancelled run ends differently from a failed one: no error dialog, a status of its own, no
    // full result, and the process button ready for another run.
    EXPECT_TRUE(flow.dialogs->errors.empty());
    EXPECT_EQ(flow.status(), hint("en", "status_run_cancelled"));
    EXPECT_TRUE(flow.images().full_res_result().empty());
    EXPECT_TRUE(flow.w().proc_btn->isEnabled());
    EXPECT_EQ(step_shown(flow), QString());
}

TEST(BackgroundSaving, AWriteAskedToStopBeforeItsBytesAreOutKeepsTheOldFile) {
    ImageFolder folder;
    const QString path = folder.png("kept.png", test::veined_rgb(20, 30, 1));
    // The limit of 1 << 20 bytes, 1048576, is far above the 20 * 30 * 3 = 1800 bytes of samples in
    // this image, so the comparison covers the whole file.
    const std::string before = testing::file_start(path, 1 << 20);
    std::stop_source stop;
    // Stopping before the call makes the outcome independent of timing, since the attempt finds
    // the token already set.
    stop.request_stop();
    std::ostringstream console;
    const WriteAttempt attempt = attempt_write(
        test::veined_rgb(40, 50, 2), {path, {&FORMATS[0].record, true}}, console, stop.get_token());
    EXPECT_TRUE(attempt.stopped);
    // A stop is reported apart from a failure, so a caller can tell a cancelled save from one that
    // went wrong.
    EXPECT_FALSE(attempt.failure);
    EXPECT_EQ(testing::file_start(path, 1 << 20), before);
    // A temporary file left beside the old one would show up in this listing.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files), QStringList{"kept.png"});
}

TEST(BackgroundSaving, AWriteAskedToStopStopsItsEncodingBeforeAnyChunkIsDeflated) {
    ImageFolder folder;
    const QString path = folder.png("kept.png", test::veined_rgb(20, 30, 1));
    const std::string before = testing::file_start(path, 1 << 20);
    for (const bool deep : {false, true}) {
        SCOPED_TRACE(deep);
        std::stop_source stop;
        stop.request_stop();
        std::ostringstream console;
        FileProgress progress;
        const RgbImage image = test::noise_image(1200, 1000, 5);
        const SaveTarget target{path, {&FORMATS[0].record, deep}};
        const WriteAttempt attempt =
            deep ? attempt_write_16bit([&image](const std::stop_token&) { return to_16bit(image); },
                                       image, nullptr, target, console, stop.get_token(), &progress)
                 : attempt_write(image, target, console, stop.get_token(), &progress);
        EXPECT_TRUE(attempt.stopped);
        EXPECT_FALSE(attempt.failure);
        EXPECT_EQ(progress.parts_done.load(), 0);  // stopped inside the encoding, not after it
        // This gives the zero above its meaning: the encoder had already divided its work into
        // several parts when it stopped. With a total of 0, none done would prove nothing.
        EXPECT_GT(progress.parts_total.load(), 1);
        EXPECT_EQ(console.str(), "");  // no fallback to 8 bits
        EXPECT_EQ(testing::file_start(path, 1 << 20), before);
        EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files), QStringList{"kept.png"});
    }
}

// Starts each of its tests with a full result that has not been saved. The ASSERT checks in SetUp
// are fatal, so a test body does not run when the result could not be made.
class WithFullResult : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(flow.load_both(test::veined_rgb(40, 50, 1), test::veined_rgb(300, 400, 2)));
        ::testing::internal::CaptureStdout();
        flow.process();
        ASSERT_TRUE(flow.wait_for_runs());
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(flow.status(), en("status_full_ready"));
    }
    QStringList files() const {
        // The name x need not exist, as it serves to find the folder. Sorting by name lets tests
        // compare with a list in fixed order.
        return QFileInfo(flow.files.path("x")).dir().entryList(QDir::Files, QDir::Name);
    }
    Workflow flow;
};

// The close request comes while the write is running. The window has to stay until the file is
// complete and then close by itself, without a second request and without asking about the result
// being saved.
TEST_F(WithFullResult, ClosingDuringASaveClosesOnceTheFileIsWhole) {
    const QString path = flow.files.path("out.png");
    flow.dialogs->save_answers.push_back(path);
    QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
    ASSERT_TRUE(flow.app().saving());
    EXPECT_EQ(step_shown(flow), hint("en", "step_saving"));
    EXPECT_FALSE(flow.w().save_btn->isEnabled());
    flow.shown->window->close();
    EXPECT_TRUE(flow.shown->window->isVisible());  // the write goes on
    ASSERT_TRUE(flow.wait_for_files());
    EXPECT_FALSE(flow.shown->window->isVisible());
    // PNG is lossless, so the decoded file must equal the result in memory pixel for pixel. A file
    // cut short would not.
    EXPECT_TRUE(decoded(path) == flow.images().full_res_result());
    EXPECT_EQ(files(), (QStringList{"image1.png", "image2.png", "out.png"}));  // no temporary
}

// The same result is saved twice in one session, to a format whose encoder counts and to one whose
// encoder does not. The strip has a function to ask in both cases.
TEST_F(WithFullResult, TheStripFollowsTheEncodingOfASave) {
    struct Case {
        const char* name;
        std::optional<double> at_end;  // nothing: the encoder does not count
    };
    for (const Case& c : {Case{"out.png", 1.0}, Case{"out.tga", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        flow.dialogs->save_answers.push_back(flow.files.path(c.name));
        QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
        ASSERT_TRUE(flow.app().saving());
        const ProgressStrip::Fraction fraction = strip_of(flow).fraction();
        ASSERT_TRUE(fraction);
        ASSERT_TRUE(flow.wait_for_files());
        EXPECT_EQ(fraction(), c.at_end);
        EXPECT_TRUE(decoded(flow.files.path(c.name)) == flow.images().full_res_result());
    }
}

TEST_F(WithFullResult, ClosingOrClearingAnUnsavedResultAsksFirst) {
    struct Case {
        bool closing;
        UnsavedAnswer answer;
        bool goes_on;  // the window closes, or everything is cleared
        bool saved;
    };
    // Both ways of losing the result are paired with all three answers, giving six cases. Cancel
    // changes nothing, discard goes on without a file, and save writes the file and then goes on.
    const Case cases[] = {
        {true, UnsavedAnswer::cancel, false, false},  {true, UnsavedAnswer::discard, true, false},
        {true, UnsavedAnswer::save, true, true},      {false, UnsavedAnswer::cancel, false, false},
        {false, UnsavedAnswer::discard, true, false}, {false, UnsavedAnswer::save, true, true},
    };
    // Taken from the fixture's own run and compared below with files saved by other workflows.
    // This holds because the same images and settings must give the same pixels.
    const RgbImage full = flow.images().full_res_result();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.closing) + " " + std::to_string(static_cast<int>(c.answer)));
        // A case can close the window or clear the images, so each one needs a fresh workflow with
        // its own unsaved result.
        Workflow each;
        ASSERT_TRUE(each.load_both(test::veined_rgb(40, 50, 1), test::veined_rgb(300, 400, 2)));
        ::testing::internal::CaptureStdout();
        each.process();
        ASSERT_TRUE(each.wait_for_runs());
        ::testing::internal::GetCapturedStdout();
        const QString path = each.files.path("kept.png");
        each.dialogs->unsaved_answers.push_back(c.answer);
        // Answering save opens the save dialog, which needs a path of its own. The other answers
        // must not lead to that dialog.
        if (c.answer == UnsavedAnswer::save) each.dialogs->save_answers.push_back(path);
        if (c.closing) {
            each.shown->window->close();
        } else {
            QTest::mouseClick(each.w().clear_btn, Qt::LeftButton);
        }
        // With the answer save, closing or clearing waits for the write, so the state is checked
        // after the files are done.
        ASSERT_TRUE(each.wait_for_files());
        ASSERT_EQ(each.dialogs->unsaved_asked.size(), 1u);
        const UnsavedQuestion& asked = each.dialogs->unsaved_asked[0];
        EXPECT_EQ(asked.message, hint("en", c.closing ? "unsaved_close" : "unsaved_clear"));
        EXPECT_EQ(asked.save + asked.discard + asked.cancel, hint("en", "unsaved_save") +
                                                                 hint("en", "unsaved_discard") +
                                                                 hint("en", "unsaved_cancel"));
        if (c.closing) {
            // For closing answered with cancel, goes_on is false and the window must still be
            // visible. With discard or save it must be gone.
            EXPECT_EQ(each.shown->window->isVisible(), !c.goes_on);
        } else {
            EXPECT_EQ(each.images().tgt().empty(), c.goes_on);
        }
        EXPECT_EQ(QFileInfo::exists(path), c.saved);
        if (c.saved) {
            EXPECT_TRUE(decoded(path) == full);
        }
    }
}

TEST_F(WithFullResult, ASavedResultIsNotAskedAboutAndTheQuestionSpeaksTheLanguageShown) {
    flow.dialogs->save_answers.push_back(flow.files.path("out.png"));
    QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
    ASSERT_TRUE(flow.wait_for_files());
    ASSERT_EQ(flow.status(), QString::fromUtf8("\u2705 Saved: out.png"));
    flow.app()._clear_all();  // no answer is scripted: a question would fail the test
    EXPECT_TRUE(flow.dialogs->unsaved_asked.empty());
    EXPECT_TRUE(flow.images().tgt().empty());

    Workflow russian;
    ASSERT_TRUE(russian.load_both(test::veined_rgb(40, 50, 1), test::veined_rgb(60, 70, 2)));
    ::testing::internal::CaptureStdout();
    russian.process();
    ASSERT_TRUE(russian.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    // The language changes after the run and before the question, so the texts have to be looked
    // up when the question is asked, not when the result was made.
    russian.app()._toggle_language();
    russian.dialogs->unsaved_answers.push_back(UnsavedAnswer::cancel);
    russian.app()._clear_all();
    ASSERT_EQ(russian.dialogs->unsaved_asked.size(), 1u);
    EXPECT_EQ(russian.dialogs->unsaved_asked[0].title, hint("ru", "unsaved_title"));
    EXPECT_EQ(russian.dialogs->unsaved_asked[0].message, hint("ru", "unsaved_clear"));
    EXPECT_FALSE(russian.images().tgt().empty());
}

TEST(RememberedPlaces, TheDialogsFoldersAndTheWindowsPlaceOutlastTheSession) {
    // References come from the workflow's own folder, targets and saves from these two. With three
    // different folders, a mix-up between the remembered places shows.
    ImageFolder targets, saves;
    QString window_geometry;
    {
        Workflow flow;
        flow.load_reference(test::veined_rgb(40, 50, 1));
        flow.load_target_file(targets.png("t.png", test::veined_rgb(60, 70, 2)));
        ASSERT_TRUE(flow.wait_for_preview());
        ::testing::internal::CaptureStdout();
        flow.dialogs->save_answers.push_back(saves.path("out.png"));
        // No full run was made before this click, so saving first has to compute the full result.
        // Hence the wait for runs, and a status that names the saved file.
        QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
        ASSERT_TRUE(flow.wait_for_runs());
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(flow.status(), QString::fromUtf8("\u2705 Saved: out.png"));
        flow.shown->window->resize(1250, 760);
        flow.shown->settle();
        // The size is read back after settling instead of assuming 1250 by 760, since the window
        // system may grant another one.
        window_geometry = QString::number(flow.shown->window->width()) + "x" +
                          QString::number(flow.shown->window->height());
        flow.shown->window->close();  // nothing unsaved: it closes
        ASSERT_FALSE(flow.shown->window->isVisible());
        // The application goes before the window it works on. The workflow itself stays alive,
        // because its folder still holds image1.png for the second session.
        flow.shown->app.reset();  // what the end of the application does; the next start
        flow.shown->window.reset();
        // A new window on the same configuration, as the next session has.
        auto dialogs = std::make_shared<DialogScript>();
        AppModel model;
        QMainWindow window;
        App app(window, model,
                PlatformServices{std::make_unique<ScriptedDialogs>(dialogs), nullptr});
        EXPECT_EQ(QString::number(window.width()) + "x" + QString::number(window.height()),
                  window_geometry);
        // The answers are used in order: the reference load takes the first and the target load
        // the second.
        dialogs->open_answers = {flow.files.path("image1.png"), targets.path("t.png")};
        app._load_src();
        app._load_tgt();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.files_in_progress() == 0; }, 60000));
        // Reference and target each remember a folder of their own: the second session's dialogs
        // must open where the first session's files came from.
        EXPECT_EQ(dialogs->open_folders,
                  (std::vector<QString>{QFileInfo(flow.files.path("x")).absolutePath(),
                                        QFileInfo(targets.path("x")).absolutePath()}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.preview_pending(); }, 30000));
        // An empty path stands for a dialog that was dismissed. The test needs just the suggestion
        // the dialog was given.
        dialogs->save_answers = {QString()};
        app._save();
        ASSERT_EQ(dialogs->save_asked.size(), 1u);
        // The folder is the one last saved to, and the name comes from the target: t.png gives
        // t_matched.png.
        EXPECT_EQ(dialogs->save_asked[0].suggested,
                  QFileInfo(saves.path("x")).absolutePath() + QStringLiteral("/t_matched.png"));
        // Everything else starts as on a first start.
        EXPECT_EQ(model.language.code(), "en");
        EXPECT_EQ(model.settings.grain_var.get(), kDefaultGrainStrength);
    }
}

}  // namespace
}  // namespace lumarix
