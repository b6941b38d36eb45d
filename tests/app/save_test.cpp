/*
 * Drives saving at three levels: the whole application with scripted dialogs, SaveFlow alone with
 * its own streams, and the Qt file dialog from qt_platform_services. The application tests queue
 * the path that the dialog will answer, start a save, let it finish and read the file back. The
 * expected pixels come from a separate call of the matching code or from the full result the
 * application holds, so both the choice of result and the encoding are checked. The dialog tests
 * work from a timer, because save_file does not return until the dialog has closed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/session/app_settings.hpp"
#include "app/session/save_flow.hpp"
#include "colour/icc_profiles.hpp"
#include "export/bit_depth.hpp"
#include "export/carried_profile.hpp"
#include "export/image_decoding.hpp"
#include "export/image_encoding.hpp"
#include "matching/deep_run.hpp"
#include "matching/full_resolution.hpp"
#include "support/match_params.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using testing::DialogScript;
using testing::en;
using testing::file_start;
using testing::pick;
using testing::ScriptedDialogs;
using testing::Workflow;

RgbImage decoded(const QString& path) {
    return decode_image_file(path.toStdString());
}

// Each test starts with a fresh window holding both images, and no full result made yet. The image
// sizes are given as rows, then columns: the target is 500 wide and 400 high, which the tooltip
// and the width checks below rely on.
class Saving : public ::testing::Test {
  protected:
    // A fatal failure here makes googletest skip the test body, so no test runs on a window
    // without its images.
    void SetUp() override { ASSERT_TRUE(flow.load_both(reference, target)); }
    // Saves to `path` as the user does, and waits for the full run that the save
    // may have to make first.
    void save_as(const QString& path) {
        // The answer has to be queued before the click: the dialog is asked while the click is
        // being handled, so a path pushed afterwards would come too late.
        flow.dialogs->save_answers.push_back(path);
        QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
        // Both conditions are needed. The save stops waiting once the full result is there, but
        // the file is then still written in the background; reading it at that point could find
        // nothing or half a file. After a cancel both hold at once. A timeout leaves this helper
        // but not the calling test, which goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !flow.app().save_waiting() && flow.app().files_in_progress() == 0; },
            60000));
    }
    // Computes the match afresh from the fixture's images and the parameters given, not from the
    // application's settings, so a save made with the wrong settings shows up as a difference.
    RgbImage full_result(const MatchParams& params) const {
        return process_multicore(reference, target, params);
    }

    const RgbImage reference = test::veined_rgb(200, 300, 1);
    const RgbImage target = test::veined_rgb(400, 500, 2);
    Workflow flow;
};

// Goes through three saves in turn: with no full result held, with a current one, and with one
// that a slider move has put out of date. The order matters, since each step relies on the result
// left by the one before.
TEST_F(Saving, WritesTheFullResultOfTheSettingsShownMakingItFirstWhenNoneIsHeld) {
    const QString path = flow.files.path("out.png");
    flow.dialogs->save_answers.push_back(path);
    ::testing::internal::CaptureStdout();
    QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
    // No full result yet: the save waits for a run, as Process starts it.
    EXPECT_TRUE(flow.app().save_waiting());
    // These checks come straight after the click, before the event loop runs again, so they see
    // the save while it is still waiting for its run.
    EXPECT_EQ(flow.app().runs_in_progress(), 1u);
    EXPECT_TRUE(flow.status().startsWith(QStringLiteral("\u23F3 Full processing on ")));
    EXPECT_FALSE(flow.w().save_btn->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(flow.app().save_waiting());
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u2705 Saved: out.png"));
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
    // Grain 0.0 and structure 2.0 are what the window starts with. The next line compares the file
    // with the result now held, which shows that the run made for the save is also kept for later
    // ones.
    EXPECT_TRUE(decoded(path) == full_result(test::params("sRGB", 0.0, 2.0)));
    EXPECT_TRUE(decoded(path) == flow.images().full_res_result());

    // Held and current: written at once, no run.
    const QString again = flow.files.path("again.png");
    flow.dialogs->save_answers.push_back(again);
    QTest::mouseClick(flow.w().save_btn, Qt::LeftButton);
    EXPECT_FALSE(flow.app().save_waiting());
    EXPECT_EQ(flow.app().runs_in_progress(), 0u);
    ASSERT_TRUE(flow.wait_for_files());  // written in the background
    EXPECT_TRUE(decoded(again) == decoded(path));

    // A later change leaves it out of date: the next save makes the full result anew.
    QTest::keyClick(flow.w().grain_slider, Qt::Key_End);
    // End takes the grain slider to 4.0, the value expected in the file below. The held result was
    // made with 0.0, so it no longer fits the settings.
    ASSERT_TRUE(flow.wait_for_preview());
    ::testing::internal::CaptureStdout();
    save_as(path);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(decoded(path) == full_result(test::params("sRGB", 4.0, 2.0)));
    EXPECT_EQ(decoded(path).cols(), 500);

    ASSERT_EQ(flow.dialogs->save_asked.size(), 3u);
    EXPECT_EQ(flow.dialogs->save_asked[0].default_suffix, QStringLiteral(".png"));
    // Proposed beside the target, named after it.
    EXPECT_EQ(flow.dialogs->save_asked[0].suggested, flow.files.path("image2_matched.png"));
    // Every format is offered, the chosen one first.
    const std::vector<DialogFilter>& filters = flow.dialogs->save_asked[0].filters;
    ASSERT_EQ(filters.size(), 5u);
    EXPECT_EQ(filters[0].label, QStringLiteral("PNG"));
    EXPECT_EQ(filters[0].patterns, QStringList{"*.png"});
    EXPECT_EQ(filters[1].label, QStringLiteral("JPEG"));
    EXPECT_EQ(filters[1].patterns, (QStringList{"*.jpg", "*.jpeg"}));
}

// Follows the tooltip through the states that change it: no full result, a current one, an
// outdated one, a new target and no images. The first line is the shortcut throughout; the rest
// describes the coming save.
TEST_F(Saving, TheSaveButtonSaysWhatASaveWritesNow) {
    const QString shortcut = flow.w().save_btn->toolTip().section(QLatin1Char('\n'), 0, 0);
    ASSERT_TRUE(shortcut.startsWith(QStringLiteral("Shortcut: ")));
    // Takes what follows the first line break, down to the end of the tooltip.
    const auto second_line = [&] {
        return flow.w().save_btn->toolTip().section(QLatin1Char('\n'), 1);
    };
    EXPECT_EQ(second_line(), QString::fromUtf8("Makes the full-resolution result (500\u00D7400 px) "
                                               "first, then saves it: sRGB IEC61966-2.1, grain "
                                               "0.0, structure 2.0, strength 100%, All, Mean "
                                               "and deviation, out of gamut: Clip."));
    // 1.37 has more decimals than the tooltip shows: the text below has to say 1.4.
    flow.settings().grain_var.set(1.37);
    pick(*flow.w().cs_combo, en("profile_adobe"));
    ASSERT_TRUE(flow.wait_for_preview());
    ::testing::internal::CaptureStdout();
    flow.process();
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    const QString full = QString::fromUtf8(
        "Saves the full-resolution result (500\u00D7400 px): Adobe RGB (1998), grain 1.4, "
        "structure 2.0, strength 100%, All, Mean and deviation, out of gamut: Clip.");
    EXPECT_EQ(second_line(), full);
    QTest::mouseClick(flow.w().tileable_check, Qt::LeftButton);  // out of date at once
    // Read with no wait after the click, so the text has to change while the click is handled and
    // not when the next preview arrives.
    EXPECT_EQ(second_line(), QString::fromUtf8("Makes the full-resolution result (500\u00D7400 px) "
                                               "first, then saves it: Adobe RGB (1998), grain 1.4, "
                                               "structure 2.0, strength 100%, All, Mean and "
                                               "deviation, out of gamut: Clip, Tileable edges."));
    // 40 rows by 50 columns, hence 50×40 in the text. A new target also makes the held result
    // unusable, so the wording goes back to making one first.
    flow.load_target(test::veined_rgb(40, 50, 7));
    EXPECT_TRUE(second_line().startsWith(
        QString::fromUtf8("Makes the full-resolution result (50\u00D740 px) first")));
    QTest::mouseClick(flow.w().clear_btn, Qt::LeftButton);
    // With the images cleared there is nothing to describe, and the shortcut line stands alone
    // again.
    EXPECT_EQ(flow.w().save_btn->toolTip(), shortcut);
}

// The file carries the profile of the settings it was made with.
TEST_F(Saving, TheFileCarriesTheProfileShown) {
    pick(*flow.w().cs_combo, en("profile_adobe"));
    ASSERT_TRUE(flow.wait_for_preview());
    const QString path = flow.files.path("adobe.png");
    ::testing::internal::CaptureStdout();
    save_as(path);
    ::testing::internal::GetCapturedStdout();
    std::ifstream in(path.toStdString(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The embedded profile is compared byte for byte with the one for Adobe RGB; matching pixels
    // alone would not show that the file was tagged with it.
    const std::span<const std::uint8_t> want = working_profile_icc(Profile::AdobeRGB);
    EXPECT_EQ(read_carried_profile(bytes).icc, std::vector<std::uint8_t>(want.begin(), want.end()));
}

TEST_F(Saving, ACancelWritesNothingStartsNothingAndLeavesTheStatus) {
    const QString status = flow.status();
    // A null path is how the scripted dialog reports a cancel.
    save_as(QString());
    EXPECT_EQ(flow.status(), status);
    EXPECT_EQ(flow.app().runs_in_progress(), 0u);
    EXPECT_TRUE(QDir(flow.files.path(".")).entryList(QDir::Files).size() == 2);  // the two loads
}

// Tries the save with no image and then with a target alone; either way it has to return before it
// asks for a path.
TEST(SavingNothing, WithFewerThanTwoImagesNoDialogOpens) {
    Workflow flow;
    flow.app()._save();  // the dialogs have no answer: asking one would fail the test
    flow.load_target(test::veined_rgb(40, 50, 7));
    flow.app()._save();
    EXPECT_TRUE(flow.dialogs->save_asked.empty());
    EXPECT_EQ(flow.app().runs_in_progress(), 0u);
}

// A typed extension of a known format chooses that format, under its bit-depth
// rules; any other name gets the chosen format's extension.
TEST_F(Saving, TheTypedExtensionChoosesTheFormatAndANameWithoutOneGetsTheChosenFormats) {
    // One save: the format and depth picked in the window, the name typed, the name expected on
    // disk, and the first bytes and sample depth that the file must have.
    struct Case {
        const char* chosen;
        bool sixteen;
        const char* typed;
        const char* written;
        std::string start;
        int depth;
        bool exact;  // lossless: the file holds the full result's bits
    };
    // The last row is the subtle one: "v2" is no known extension, so it counts as part of the name
    // and .png is added after it. In the "flat.bmp" row 16 bits are picked under PNG, but the
    // typed BMP takes 8, so the file is exact. "deep.tif" keeps 16 bits and so is not compared
    // with the 8-bit result.
    const Case cases[] = {
        {"ext_png", false, "texture.jpg", "texture.jpg", "\xFF\xD8\xFF", CV_8U, false},
        {"ext_png", false, "UPPER.JPEG", "UPPER.JPEG", "\xFF\xD8\xFF", CV_8U, false},
        {"ext_jpg", false, "photo.png", "photo.png", "\x89PNG", CV_8U, true},
        {"ext_png", true, "deep.tif", "deep.tif", "II*", CV_16U, false},
        {"ext_png", true, "flat.bmp", "flat.bmp", "BM", CV_8U, true},
        {"ext_tif", false, "plain", "plain.tif", "II*", CV_8U, true},
        {"ext_png", false, "texture.v2", "texture.v2.png", "\x89PNG", CV_8U, true},
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        pick(*flow.w().format_combo, en(c.chosen));
        pick(*flow.w().bit_combo, en(c.sixteen ? "bit_16" : "bit_8"));
        save_as(flow.files.path(c.typed));
        const QString path = flow.files.path(c.written);
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(flow.status(), QStringLiteral("\u2705 Saved: ") + c.written);
        // Compares as many bytes as the row's signature has, for example two for "BM" and four for
        // PNG, so the content is checked and not just the extension.
        EXPECT_EQ(file_start(path, static_cast<int>(c.start.size())), c.start);
        // IMREAD_UNCHANGED matters: with its default flags OpenCV converts a 16-bit file to 8
        // bits, and the depth check would see CV_8U.
        EXPECT_EQ(cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED).depth(), c.depth);
        if (c.exact) {
            EXPECT_TRUE(decoded(path) == full_result(test::params("sRGB", 0.0, 2.0)));
        }
        EXPECT_EQ(flow.w().format_combo->currentText(), en(c.chosen));  // chosen for this save only
    }
    ::testing::internal::GetCapturedStdout();
}

// The format and depth are picked by their English labels, then the save is made with the labels
// in another language. A choice kept as label text would be lost in the switch.
TEST_F(Saving, TheChosenFormatAndDepthOutlastALanguageSwitch) {
    struct Case {
        const char* format;
        bool sixteen;
        const char* name;
        std::string start;
        int depth;
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : {Case{"ext_jpg", false, "photo", "\xFF\xD8\xFF", CV_8U},
                          Case{"ext_png", true, "deep", "\x89PNG", CV_16U},
                          Case{"ext_tif", true, "deep", "II*", CV_16U}}) {
        SCOPED_TRACE(c.format);
        pick(*flow.w().format_combo, en(c.format));
        if (c.sixteen) pick(*flow.w().bit_combo, en("bit_16"));
        flow.app()._toggle_language();  // to Russian
        save_as(flow.files.path(c.name));
        // Back to English, or the next round's picks would not find their labels.
        flow.app()._toggle_language();
        // The names are typed without an extension, so the format setting supplies it: "deep"
        // gives one PNG and one TIFF that do not overwrite each other. The first bytes, taken from
        // the table, check the format independently of that setting.
        const QString path =
            flow.files.path(c.name) +
            QString::fromUtf8(format_record_of(flow.settings().format_var.get()).ext.data());
        EXPECT_EQ(file_start(path, static_cast<int>(c.start.size())), c.start);
        EXPECT_EQ(cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED).depth(), c.depth);
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(Saving, SixteenBitsWhereTheFormatTakesThem) {
    struct Case {
        const char* format;
        const char* name;
        int depth;
    };
    ::testing::internal::CaptureStdout();
    for (const Case c : {Case{"ext_png", "deep.png", CV_16U}, Case{"ext_tif", "deep.tif", CV_16U},
                         Case{"ext_bmp", "flat.bmp", CV_8U}}) {
        pick(*flow.w().format_combo, en(c.format));
        // A format may not offer 16 bits; the pick is then left out and the file is expected to
        // have 8.
        if (flow.w().bit_combo->findText(en("bit_16")) >= 0)
            pick(*flow.w().bit_combo, en("bit_16"));
        const QString path = flow.files.path(c.name);
        save_as(path);
        const cv::Mat file = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(file.depth(), c.depth) << c.name;
        if (c.depth == CV_8U) {
            EXPECT_TRUE(decoded(path) == flow.images().full_res_result()) << c.name;
            continue;
        }
        // 16 bits from the float values of the same match, not the 8-bit result scaled.
        const cv::Mat want = process_samples(ImageSamples{reference, {}}, ImageSamples{target, {}},
                                             flow.settings().match_params(), 16);
        // OpenCV reads colour files as BGR while the match gives RGB; without the swap the red and
        // blue samples would be compared with each other.
        cv::Mat rgb;
        cv::cvtColor(file, rgb, cv::COLOR_BGR2RGB);
        // A largest difference of 0 means that no sample differs. The check after it needs at
        // least one sample to differ from the widened 8-bit result, which shows that the file
        // holds finer values than that result could give.
        EXPECT_EQ(cv::norm(rgb, want, cv::NORM_INF), 0.0) << c.name;
        EXPECT_GT(cv::norm(rgb, to_16bit(flow.images().full_res_result()), cv::NORM_INF), 0.0)
            << c.name;
    }
    ::testing::internal::GetCapturedStdout();
}

TEST_F(Saving, AFailedWriteShowsTheBoxAndTheCutMessageAndKeepsEverything) {
    // The folder does not exist, so the write has to fail. The 60 letters make the message, which
    // is expected to name the path, longer than the 80 characters that the status line keeps.
    const QString folder = flow.files.path(QStringLiteral("no folder ") + QString(60, 'z'));
    const QString path = folder + "/out.png";
    ::testing::internal::CaptureStdout();
    save_as(path);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(flow.dialogs->errors.size(), 1u);
    const auto& box = flow.dialogs->errors[0];
    EXPECT_EQ(box.title, QStringLiteral("Save Error"));
    ASSERT_TRUE(box.message.startsWith(QStringLiteral("FileWriteError: ")))
        << box.message.toStdString();
    // Drops "FileWriteError: ", which is 16 characters long. The size check after it makes the cut
    // visible: with 80 characters or fewer, left(80) would return the whole message and prove
    // nothing.
    const QString message = box.message.mid(16);
    ASSERT_GT(message.size(), 80);
    EXPECT_EQ(flow.status(), QString::fromUtf8("\u274C Save error: ") + message.left(80));
    EXPECT_TRUE(flow.w().save_btn->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(flow.images().full_res_result().empty());  // made, and kept
}

TEST(SaveFlow, AFailureGoesToTheDiagnosticsThenTheBox) {
    auto script = std::make_shared<DialogScript>();
    ScriptedDialogs dialogs(script);
    std::ostringstream console, diagnostics;
    int before_write = 0;
    std::size_t diagnostics_when_box = 0;
    // Runs while the error box is open and notes how much has been written to the diagnostics. A
    // value above 0 at the end shows that the report came before the box, so it is there even
    // while the user has not yet closed it.
    script->while_error_open = [&] { diagnostics_when_box = diagnostics.str().size(); };
    SaveFlow flow(
        dialogs, [&] { ++before_write; }, console, diagnostics);
    const RgbImage image = test::veined_rgb(10, 10, 1);
    const SaveChoice png{&format_at(kFormatPng), false, 95};

    // Two saves with two answers: the first cancels, the second names a folder that does not
    // exist. The before-write callback must stay at 0 after the cancel and reach 1 with the failed
    // write, so it runs once a path is known and before the outcome is.
    script->save_answers = {QString(), QStringLiteral("/nonexistent-folder/x.png")};
    EXPECT_TRUE(std::holds_alternative<SaveCancelled>(flow.save(image, png)));
    EXPECT_EQ(before_write, 0);
    const SaveOutcome failed = flow.save(image, png);
    ASSERT_TRUE(std::holds_alternative<SaveFailed>(failed));
    EXPECT_EQ(std::get<SaveFailed>(failed).kind, "FileWriteError");
    EXPECT_EQ(before_write, 1);
    EXPECT_NE(diagnostics.str().find("FileWriteError: "), std::string::npos);
    EXPECT_NE(diagnostics.str().find("Caught at:"), std::string::npos);
    EXPECT_GT(diagnostics_when_box, 0u);
    EXPECT_TRUE(console.str().empty());
}

// A file system with room for the 8-bit PNG but not for the 16-bit one: the 16-bit file cannot
// be written, and the save fails as any write does, keeping the file that was there.
TEST(SaveFlow, ASixteenBitPngThatCannotBeWrittenIsASaveFailure) {
    const RgbImage image = test::noise_image(96, 96, 5);
    const std::size_t small = encode_8bit(image, FileType::PNG, 95).size();
    const std::size_t deep = encode_16bit(to_16bit(image), FileType::PNG).size();
    // The midpoint lies above the smaller size and below the larger: if the files took 30 and 60
    // kB, the limit would be 45 kB.
    test::SmallFileSystem fs_small((small + deep) / 2);
    // Where such a file system cannot be mounted, the test is skipped and gives the reason.
    if (!fs_small.mounted()) GTEST_SKIP() << fs_small.error();
    const std::string file = (fs_small.path() / "result.png").string();
    test::write_bytes(file, {'o', 'l', 'd'});
    auto script = std::make_shared<DialogScript>();
    script->save_answers = {QString::fromStdString(file)};
    ScriptedDialogs dialogs(script);
    std::ostringstream console, diagnostics;
    SaveFlow flow(dialogs, {}, console, diagnostics);
    const SaveOutcome outcome = flow.save(image, {&format_at(kFormatPng), true, 95});
    // The 8-bit file would have fitted, so this also shows that a failed write does not lead to a
    // save at 8 bits; that fallback belongs to a failed encoding, tested below.
    ASSERT_TRUE(std::holds_alternative<SaveFailed>(outcome));
    EXPECT_EQ(std::get<SaveFailed>(outcome).kind, "FileWriteError");
    EXPECT_NE(std::get<SaveFailed>(outcome).message.find("No space left on device"),
              std::string::npos)
        << std::get<SaveFailed>(outcome).message;
    EXPECT_EQ(script->errors.size(), 1u);
    EXPECT_EQ(console.str(), "");
    // The old three bytes have to survive. A write that first truncated the file in place would
    // leave it empty or cut short here.
    EXPECT_EQ(test::read_bytes(file), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// The application's save of a 16-bit PNG that cannot be encoded, here for want of memory: in a
// child process that may start no thread, under a limit in which the 8-bit PNG can be encoded (as
// in the export tests). The 8-bit file is saved, and the fallback line goes to standard error.
TEST(SavingUnderAMemoryLimit, ASixteenBitPngThatCannotBeEncodedIsSavedAtEightBits) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "a sanitizer's allocator keeps freed memory, which the limit leaves no room for";
#endif
    Workflow flow;
    ASSERT_TRUE(flow.load_both(test::random_rgb(200, 300, 1), test::random_rgb(1500, 2000, 2)));
    // The full result is made here, in the parent, while threads and memory are still free. The
    // child then holds a current result and has just the encoding and the write to do.
    flow.process();
    ASSERT_TRUE(flow.wait_for_runs());
    pick(*flow.w().format_combo, en("ext_png"));
    pick(*flow.w().bit_combo, en("bit_16"));
    const RgbImage image = flow.images().full_res_result();
    ASSERT_EQ(image.cols(), 2000);
    const std::size_t room = test::png_fallback_room(image);
    test::TempFolder folder;
    // The child runs without privileges, so the folder has to be open to other users for it to
    // create its files there.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    const std::filesystem::path file = folder.path() / "result.png";
    flow.dialogs->save_answers.push_back(QString::fromStdString(file.string()));
    const auto stream = [&](const char* name) { return (folder.path() / name).string(); };

    // Runs in the child and returns a report to the parent. An early return names the setup step
    // that failed, and the comparison of the report below then prints it.
    const test::ChildResult child = test::run_unprivileged([&]() -> std::string {
        // Soft and hard limit are both 1. The kernel does not hold a privileged process to this
        // limit, which is one reason for the child to run unprivileged.
        const rlimit one{1, 1};       // this process alone: no thread starts
        pthread_attr_t small_stacks;  // and a refused start maps no large stack
        if (::pthread_attr_init(&small_stacks) != 0 ||
            ::pthread_attr_setstacksize(&small_stacks, 64 * 1024) != 0 ||
            ::pthread_setattr_default_np(&small_stacks) != 0 ||
            ::setrlimit(RLIMIT_NPROC, &one) != 0) {
            return "no thread limit";
        }
        // A first start, refused, also unmaps the stacks of the parent's threads beyond those the
        // thread library keeps for reuse, which would otherwise make room under the limit later.
        try {
            std::thread([] {}).join();
            return "a thread started";
        } catch (const std::system_error&) {
        }
        // Standard output and error go to separate files, so the parent can check which of the two
        // got the fallback line.
        const int out = ::open(stream("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(stream("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(err, STDERR_FILENO) < 0) {
            return "no files for the standard streams";
        }
        // Set after the refused thread and the redirection, so that the limit weighs on the save
        // and not on the preparations.
        if (!test::limit_data_memory(room)) return "no limit";
        flow.app()._save();
        // No thread to write on: the write was made here, its outcome is a queued call. Only
        // those are delivered: painting, which starts threads of its own, would wait for ever.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // Pushes out what is still buffered, so that out.txt is complete when the parent reads it.
        std::cout.flush();
        // The status is followed by the number of error boxes, so the expected report ends in "|
        // 0": the fallback counts as a successful save.
        return flow.status().toStdString() + " | " + std::to_string(flow.dialogs->errors.size());
    });
    ASSERT_TRUE(child.exited_with(0)) << child.status;
    EXPECT_EQ(child.report, "\u2705 Saved: result.png | 0");
    const auto text = [&](const char* name) {
        std::ifstream in(stream(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string line = "\u26A0\uFE0F PNG 16-bit fallback to 8-bit: std::bad_alloc\n";
    EXPECT_NE(text("err.txt").find(line), std::string::npos) << text("err.txt");
    EXPECT_EQ(text("out.txt").find("fallback"), std::string::npos) << text("out.txt");
    EXPECT_EQ(cv::imread(file.string(), cv::IMREAD_UNCHANGED).depth(), CV_8U);
    // The depth alone would not show which image was written; the pixels have to be those of the
    // full result made before the child started.
    EXPECT_TRUE(decode_image_file(file) == image);
}

// The production adaptor over a real file dialog: a name typed without an
// extension comes back with the format's.
TEST(QtSaveDialog, AppendsTheDefaultExtensionToANameTypedWithoutOne) {
    QTemporaryDir dir;
    QWidget parent;
    PlatformServices real = qt_platform_services(&parent);
    bool typed = false;
    QTimer driver;
    // save_file blocks in the dialog's own event loop, where this timer still fires. Ticks before
    // the dialog is up do nothing, and the flag keeps later ones from acting twice. The timer is
    // declared after the variables the handler refers to, so it is destroyed before them.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || typed) return;
        typed = true;
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("matched"));
        // Queued, so the dialog closes after this handler has returned and not from within it.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    driver.start(10);
    const QString chosen = real.dialogs->save_file(
        QStringLiteral(".jpg"), {{QStringLiteral("JPEG"), {QStringLiteral("*.jpg")}},
                                 {QStringLiteral("JPEG"), {QStringLiteral("*.jpeg")}}});
    EXPECT_TRUE(typed);
    EXPECT_EQ(chosen, QDir(dir.path()).filePath(QStringLiteral("matched.jpg")));
}

// Typing an extension of another filter puts that filter in use, and a name typed
// without one then takes that filter's extension.
TEST(QtSaveDialog, TheFilterFollowsATypedExtension) {
    QTemporaryDir dir;
    QWidget parent;
    PlatformServices real = qt_platform_services(&parent);
    QString filter_after_typing;
    bool typed = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || typed) return;
        // Looks up the name field of Qt's own dialog by its object name. If it is not found, the
        // flag stays unset and the next tick tries again.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        typed = true;
        dialog->setDirectory(dir.path());
        name->clear();
        // Keys are sent one by one, so the dialog reacts to the edits as it does for a user. The
        // filter is read right after the last key.
        QTest::keyClicks(name, QStringLiteral("texture.jpg"));
        filter_after_typing = dialog->selectedNameFilter();
        // The second name has no extension. The filter has moved to JPEG by now, so the result
        // must be plain.jpg although save_file was given .png as its default.
        name->clear();
        QTest::keyClicks(name, QStringLiteral("plain"));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    driver.start(10);
    const QString chosen =
        real.dialogs->save_file(QStringLiteral(".png"), save_filters(format_at(kFormatPng)));
    ASSERT_TRUE(typed);
    EXPECT_EQ(filter_after_typing, QStringLiteral("JPEG (*.jpg *.jpeg)"));
    EXPECT_EQ(chosen, QDir(dir.path()).filePath(QStringLiteral("plain.jpg")));
}

TEST(QtSaveDialog, OpensOnTheProposedPathAndTakesItAsItIs) {
    QTemporaryDir dir;
    QWidget parent;
    PlatformServices real = qt_platform_services(&parent);
    QString shown_name;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The noted name doubles as the flag that the dialog has been dealt with.
        if (!dialog || !shown_name.isEmpty()) return;
        // value(0) gives an empty string for an empty list, so a dialog that proposes nothing
        // fails the comparison below instead of reading past the end.
        shown_name = dialog->selectedFiles().value(0);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    driver.start(10);
    const QString proposed = QDir(dir.path()).filePath(QStringLiteral("stone_matched.tif"));
    const QString chosen = real.dialogs->save_file(
        QStringLiteral(".tif"), {{QStringLiteral("TIFF"), {QStringLiteral("*.tif")}}}, proposed);
    EXPECT_EQ(shown_name, proposed);
    // The proposal already ends in .tif, so no second extension may be added.
    EXPECT_EQ(chosen, proposed);
}

}  // namespace
}  // namespace lumarix
