#include <gtest/gtest.h>

#include <sstream>

#include <QTest>

#include "app/session/app_settings.hpp"
#include "app/texts/texts.hpp"
#include "export/image_decoding.hpp"
#include "export/image_writing.hpp"
#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::pick;
using testing::Workflow;

QString ru(const char* key) {
    return QString::fromStdString(lookup_text(LANG, "ru", key));
}

// A PNG file of `image` carrying `profile`.
QString tagged_png(Workflow& flow, const QString& name, const RgbImage& image, Profile profile) {
    const QString path = flow.files.path(name);
    std::ostringstream console;
    write_image(image, path.toStdString(), format_record_of(FileType::PNG), false, 95, console, 1,
                profile);
    return path;
}

class Profiles : public ::testing::Test {
  protected:
    const RgbImage reference = test::veined_rgb(120, 160, 3);
    const RgbImage target = test::veined_rgb(150, 200, 4);
    Workflow flow;
};

// Each image is read in the working profile through the profile its file carries, and read
// again when another profile is chosen; the line under each panel says what it carried and
// whether it was converted, in either language.
TEST_F(Profiles, ImagesAreReadInTheWorkingProfileAndTheirLinesSayHow) {
    const QString adobe_file =
        tagged_png(flow, QStringLiteral("adobe.png"), target, Profile::AdobeRGB);
    const DecodedImage in_srgb = decode_in_profile(adobe_file.toStdString(), Profile::sRGB);
    ASSERT_TRUE(in_srgb.colour.converted);
    const QString carried = QString::fromStdString(in_srgb.colour.carried);

    flow.load_reference(reference);  // untagged
    flow.load_target_file(adobe_file);
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.images().tgt() == in_srgb.image);
    EXPECT_FALSE(flow.images().tgt() == target);
    EXPECT_EQ(flow.w().tgt_profile->text(),
              en("profile_converted")
                  .replace(QStringLiteral("{}, "), carried + QStringLiteral(", "))
                  .replace(QStringLiteral("{}"), en("profile_srgb")));
    EXPECT_EQ(flow.w().src_profile->text(),
              en("profile_untagged").replace(QStringLiteral("{}"), en("profile_srgb")));

    pick(*flow.w().cs_combo, en("profile_adobe"));
    ASSERT_TRUE(flow.wait_for_files());  // the target is read again in the background
    ASSERT_TRUE(flow.wait_for_preview());
    // In its own profile the file reads as stored; the untagged reference is not read again.
    EXPECT_TRUE(flow.images().tgt() == target);
    EXPECT_TRUE(flow.images().src() == reference);
    EXPECT_EQ(flow.w().tgt_profile->text(),
              en("profile_same")
                  .replace(QStringLiteral("{}, "), carried + QStringLiteral(", "))
                  .replace(QStringLiteral("{}"), en("profile_adobe")));
    EXPECT_EQ(flow.status(), en("status_preview_ready"));

    flow.app()._toggle_language();
    EXPECT_EQ(flow.w().src_profile->text(),
              ru("profile_untagged").replace(QStringLiteral("{}"), ru("profile_adobe")));
    EXPECT_TRUE(flow.w().tgt_profile->text().startsWith(
        ru("profile_same").section(QStringLiteral("{}"), 0, 0)));

    // Reset Defaults goes back to sRGB, and so does the target's conversion.
    QTest::mouseClick(flow.w().reset_btn, Qt::LeftButton);
    ASSERT_TRUE(flow.wait_for_files());
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.images().tgt() == in_srgb.image);
}

// A file read again in another profile keeps the statistics region chosen on it, and a load
// still being decoded when the profile changes arrives in the profile chosen since.
TEST_F(Profiles, ReadingAgainKeepsTheRegionAndALoadOvertakenByAProfileIsReadAgain) {
    const QString adobe_file =
        tagged_png(flow, QStringLiteral("adobe.png"), target, Profile::AdobeRGB);
    const RgbImage in_srgb = decode_in_profile(adobe_file.toStdString(), Profile::sRGB).image;
    flow.load_reference(reference);
    flow.load_target_file(adobe_file);
    ASSERT_TRUE(flow.wait_for_preview());
    const PixelRect region{10, 20, 30, 40};
    flow.settings().target_region_var.set(region);
    pick(*flow.w().cs_combo, en("profile_adobe"));
    ASSERT_TRUE(flow.wait_for_files());
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.images().tgt() == target);
    EXPECT_EQ(flow.settings().target_region_var.get(), std::optional<PixelRect>(region));

    // The load begins under Adobe RGB; sRGB is chosen before its image is delivered.
    flow.app().load_tgt_from(adobe_file);
    pick(*flow.w().cs_combo, en("profile_srgb"));
    ASSERT_TRUE(flow.wait_for_files());
    ASSERT_TRUE(flow.wait_for_preview());
    EXPECT_TRUE(flow.images().tgt() == in_srgb);
    EXPECT_EQ(flow.settings().target_region_var.get(), std::nullopt);  // a new load of the file
}

// A format that cannot carry the working profile is named before anything is saved.
TEST_F(Profiles, ChoosingTgaOrBmpUnderAnotherProfileThanSrgbSaysSo) {
    const auto warning = [](const char* format, const QString& profile) {
        return en("warn_profile_lost")
            .replace(QStringLiteral("{} files"),
                     QString::fromLatin1(format) + QStringLiteral(" files"))
            .replace(QStringLiteral("{}"), profile);
    };
    pick(*flow.w().format_combo, en("ext_tga"));
    EXPECT_NE(flow.status(), warning("TGA", en("profile_srgb")));  // sRGB is what they show
    pick(*flow.w().cs_combo, en("profile_prophoto"));
    EXPECT_EQ(flow.status(), warning("TGA", en("profile_prophoto")));
    pick(*flow.w().format_combo, en("ext_bmp"));
    EXPECT_EQ(flow.status(), warning("BMP", en("profile_prophoto")));
    pick(*flow.w().format_combo, en("ext_tif"));
    EXPECT_NE(flow.status(), warning("TIFF", en("profile_prophoto")));  // TIFF carries it
}

}  // namespace
}  // namespace lumarix
