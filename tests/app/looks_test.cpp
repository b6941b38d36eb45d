/*
 * Compares the application's looks with those of lumarix-match, which runs as a child process on
 * the same image files. One direction saves a look from the window and compares the two files byte
 * for byte; the other loads a look made by the child and compares the full result's pixels. The
 * remaining tests load broken looks, and a plain image after a look, to see what state is kept or
 * replaced. Dialog answers are queued in `flow.dialogs` before the button that opens the dialog is
 * clicked. Previews and full runs finish later, so their results are read after `wait_for_preview`
 * or `wait_for_runs`.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <QFile>
#include <QProcess>
#include <QTest>

#include "export/image_decoding.hpp"
#include "matching/preview.hpp"
#include "support/test_images.hpp"
#include "tests/app/match_child.hpp"
#include "tests/app/workflow.hpp"
#include "tests/support/test_support.hpp"

namespace lumarix {
namespace {

using testing::run_lumarix_match;

using testing::en;
using testing::Workflow;

// Reads in binary mode so that no line ending is translated before a comparison. A file that
// cannot be opened gives an empty string rather than an error.
std::string bytes_of(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Looks : public ::testing::Test {
  protected:
    void click(ThemedButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Answers the open dialog with `path` and presses Load Look.
    void load_look(const QString& path) {
        // The answer has to be queued first: the click is handled before `mouseClick` returns, and
        // the dialog is answered during it.
        flow.dialogs->open_answers.push_back(path);
        click(flow.w().load_look_btn);
    }
    // A look of `reference` saved by lumarix-match with these settings.
    QString look_by_lumarix_match(const QString& name) {
        const QString look = flow.files.path(name);
        // The settings differ from the ones the window starts with (sRGB, grain 0.0, structure
        // 2.0), so a test can tell that loading the look really moved the controls. A failed run
        // is reported by the helper but does not end this function, so the path is returned either
        // way.
        run_lumarix_match(
            {QStringLiteral("-r"), flow.files.png(QStringLiteral("ref.png"), reference),
             QStringLiteral("--save-look"), look, QStringLiteral("-p"), QStringLiteral("AdobeRGB"),
             QStringLiteral("--method"), QStringLiteral("histogram"), QStringLiteral("--strength"),
             QStringLiteral("80"), QStringLiteral("--channels"), QStringLiteral("colour"),
             QStringLiteral("-g"), QStringLiteral("0.5"), QStringLiteral("-s"),
             QStringLiteral("1.5"), QStringLiteral("--tileable")});
        return look;
    }

    // The sizes are rows, then columns: this image is 300 wide and 200 high. The target has
    // another size and another pattern number, so the two cannot be mistaken for each other in a
    // comparison.
    const RgbImage reference = test::veined_rgb(200, 300, 1);
    const RgbImage target = test::veined_rgb(240, 320, 2);
    Workflow flow;
};

// The look saved in the application is the file lumarix-match --save-look writes for the
// same reference, area and settings, byte for byte.
TEST_F(Looks, SaveLookWritesWhatLumarixMatchWritesForTheSameReferenceAndSettings) {
    // With no reference there is nothing to save, so the button is off until one is loaded.
    EXPECT_FALSE(flow.w().save_look_btn->isEnabled());
    flow.load_reference(reference);
    ASSERT_TRUE(flow.w().save_look_btn->isEnabled());
    AppSettings& s = flow.settings();
    // Each value set from here to the region has its counterpart in the arguments below. Change
    // one side and the other must follow, or the two files differ for a reason that has nothing to
    // do with saving.
    s.cs_var.set(Profile::ProPhoto);
    s.method_var.set(MatchMethod::linear);
    s.strength_var.set(65.0);
    s.channels_var.set(MatchChannels::lightness);
    s.gamut_var.set(GamutHandling::fit);
    s.grain_var.set(1.5);
    s.structure_var.set(0.5);
    s.tileable_var.set(true);
    s.reference_region_var.set(PixelRect{10, 20, 150, 90});

    const QString by_cli = flow.files.path(QStringLiteral("cli.lumalook"));
    // The child reads the very file the application loaded its reference from, so both start from
    // the same pixels.
    run_lumarix_match({QStringLiteral("-r"),          flow.images().reference_path(),
                       QStringLiteral("--save-look"), by_cli,
                       QStringLiteral("-p"),          QStringLiteral("prophoto"),
                       QStringLiteral("--method"),    QStringLiteral("linear"),
                       QStringLiteral("--strength"),  QStringLiteral("65"),
                       QStringLiteral("--channels"),  QStringLiteral("lightness"),
                       QStringLiteral("--gamut"),     QStringLiteral("fit"),
                       QStringLiteral("-g"),          QStringLiteral("1.5"),
                       QStringLiteral("-s"),          QStringLiteral("0.5"),
                       QStringLiteral("--tileable"),  QStringLiteral("--reference-region"),
                       QStringLiteral("10,20,150,90")});
    const QString saved = flow.files.path(QStringLiteral("app"));  // the extension is added
    flow.dialogs->save_answers.push_back(saved);
    click(flow.w().save_look_btn);
    // The status names the file alone, with its added extension and without its folder.
    EXPECT_EQ(
        flow.status(),
        en("status_look_saved").replace(QStringLiteral("{}"), QStringLiteral("app.lumalook")));
    const std::string app_bytes = bytes_of(saved + QStringLiteral(".lumalook"));
    // Two files that could not be read would both give an empty string and compare equal, so an
    // empty one ends the test here.
    ASSERT_FALSE(app_bytes.empty());
    EXPECT_EQ(app_bytes, bytes_of(by_cli));
}

// A look loaded in the application stands for its reference: its settings go to the
// controls, and the full result of a target is the file lumarix-match --look writes.
TEST_F(Looks, ALoadedLookGivesTheBitsOfLumarixMatchWithTheSameFile) {
    // lumarix-match runs first, before the application has started threads of its own.
    const QString look = look_by_lumarix_match(QStringLiteral("marble.lumalook"));
    // The target goes through one PNG file that the child and the application both read.
    const QString target_file = flow.files.png(QStringLiteral("target.png"), target);
    const QString out = flow.files.path(QStringLiteral("cli.png"));
    run_lumarix_match({QStringLiteral("--look"), look, QStringLiteral("-o"), out, target_file});
    load_look(look);
    ASSERT_TRUE(flow.images().look().has_value()) << flow.status().toStdString();
    // The look stands in for the reference without an image behind it, so the source image stays
    // empty while `look()` has a value.
    EXPECT_TRUE(flow.images().src().empty());
    const AppSettings& s = flow.settings();
    EXPECT_EQ(s.cs_var.get(), Profile::AdobeRGB);
    EXPECT_FALSE(flow.w().cs_combo->isEnabled());  // its statistics hold for its profile
    EXPECT_EQ(s.method_var.get(), MatchMethod::histogram);
    EXPECT_DOUBLE_EQ(s.strength_var.get(), 80.0);
    EXPECT_EQ(s.channels_var.get(), MatchChannels::colour);
    EXPECT_DOUBLE_EQ(s.grain_var.get(), 0.5);
    EXPECT_DOUBLE_EQ(s.structure_var.get(), 1.5);
    EXPECT_TRUE(s.tileable_var.get());
    EXPECT_TRUE(flow.w().src_caption->text().contains(QStringLiteral("marble.lumalook")));
    // A look alone is not enough to start a full run; the target is still absent here.
    EXPECT_FALSE(flow.w().proc_btn->isEnabled());

    flow.load_target_file(target_file);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_EQ(flow.status(), en("status_preview_ready"));
    EXPECT_FALSE(flow.images().res().empty());
    ::testing::internal::CaptureStdout();
    // Standard output is captured around the run and then dropped, which keeps what the run prints
    // out of the test's own output.
    flow.process();
    ASSERT_TRUE(flow.wait_for_runs());
    ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(flow.images().full_res_result().empty()) << flow.status().toStdString();

    // The child's PNG is decoded first, so this compares pixels and not encoded bytes.
    EXPECT_TRUE((flow.images().full_res_result() == decode_image_file(out.toStdString())));
}

// A damaged or foreign file is refused with its reason on the status line; the reference,
// the look and the settings held stay as they were.
TEST_F(Looks, AFileThatIsNoLookChangesNothing) {
    // One valid look is the base of the cut and edited cases, so each of these differs from a
    // loadable file in a single respect.
    const std::string good = bytes_of(look_by_lumarix_match(QStringLiteral("good.lumalook")));
    // Returns a copy of `good` with the first `from` replaced. If `from` is absent, the
    // expectation reports it and `replace` then throws for the position `npos`, so a case never
    // runs on an unedited look by mistake.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // `reason` is a part of the status text, not the whole of it. For example, raising the version
    // from 3 to 4 leaves valid JSON, so the message has to point at `look.version`.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut.lumalook", good.substr(0, good.size() / 2), "not JSON"},
        {"image.lumalook", bytes_of(flow.files.png(QStringLiteral("x.png"), target)), "not JSON"},
        {"newer.lumalook", changed("\"version\": 3", "\"version\": 4"), "look.version"},
        {"other.lumalook", changed("\"lumarix-look\"", "\"other-look\""), "look.format"},
        {"nomethod.lumalook", changed("\"method\":", "\"mode\":"), "look.settings.method"},
        {"empty.lumalook", "", "not JSON"},
    };
    flow.load_reference(reference);
    // The good look carries the histogram method, so linear shows up a partial load: if
    // newer.lumalook had its settings applied before its version was checked, the method would
    // read histogram afterwards.
    flow.settings().method_var.set(MatchMethod::linear);
    // The cases share one window, so what is held must survive all the refusals in a row, not just
    // one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_look(flow.files.raw(QString::fromLatin1(c.name), c.bytes));
        // Only the text before the first placeholder is compared here; the file name and the
        // reason that fill the message are checked separately below.
        EXPECT_TRUE(flow.status().startsWith(en("error_look").section(QStringLiteral("{}"), 0, 0)))
            << flow.status().toStdString();
        EXPECT_TRUE(flow.status().contains(QString::fromLatin1(c.name)));
        EXPECT_TRUE(flow.status().contains(QString::fromLatin1(c.reason)))
            << flow.status().toStdString();
        EXPECT_FALSE(flow.images().look().has_value());
        EXPECT_TRUE((flow.images().src() == reference));
        EXPECT_EQ(flow.settings().method_var.get(), MatchMethod::linear);
        // The profile list is locked while a look is held, so an enabled one confirms that none
        // was taken.
        EXPECT_TRUE(flow.w().cs_combo->isEnabled());
    }
}

// An image loaded as the reference after a look takes its place whole: the profile can be
// chosen again and the previews match the image's statistics.
TEST_F(Looks, AReferenceImageLoadedAfterALookReplacesIt) {
    load_look(look_by_lumarix_match(QStringLiteral("marble.lumalook")));
    ASSERT_TRUE(flow.images().look().has_value());
    flow.load_reference(reference);
    EXPECT_FALSE(flow.images().look().has_value());
    EXPECT_TRUE((flow.images().src() == reference));
    EXPECT_TRUE(flow.w().cs_combo->isEnabled());
    EXPECT_FALSE(flow.w().src_caption->text().contains(QStringLiteral("lumalook")));
    // The look had put AdobeRGB here. Choosing another profile shows that the preview follows the
    // new choice and not the one the look came with.
    flow.settings().cs_var.set(Profile::sRGB);
    flow.load_target(target);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_EQ(flow.status(), en("status_preview_ready"));
    // Taken from the controls rather than written out, so the expected preview uses whatever other
    // settings are in force after the look.
    MatchParams params = flow.settings().match_params();
    EXPECT_TRUE((flow.images().res() == quick_preview_process(reference, target, params)));
}

}  // namespace
}  // namespace lumarix
