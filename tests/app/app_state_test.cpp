/*
 * Drives a shown App through its widgets and handlers and checks the state left by start-up,
 * resizing, loading, clearing, resetting, choosing a format and switching language. Each test gets
 * its own ShownApp from the AppState fixture, whose short accessors reach the widgets, settings,
 * images and status line. Most expected texts are looked up by key in the English table, so those
 * checks tell which text is shown, not how it is worded. Tests that depend on layout call settle
 * after a change and before reading sizes.
 */
#include <gtest/gtest.h>

#include <utility>

#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "app/texts/texts.hpp"
#include "app/window/display_fit.hpp"
#include "parallel/thread_limits.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

using testing::choices_of;
using testing::pick;
using testing::rendered_pixel;
using testing::ShownApp;

// cv::Mat takes rows before columns, so the arguments swap places: solid_image(8, 6) has 6 rows of
// 8 pixels.
RgbImage solid_image(int width, int height) {
    return RgbImage::adopt(cv::Mat(height, width, CV_8UC3, cv::Scalar(200, 120, 40)));
}

// Asks for English by name, whatever language the model has set, so an expected text does not
// follow a language switch in the app.
QString en(const char* key) {
    return QString::fromStdString(lookup_text(LANG, "en", key));
}

// The ends of a slider's range: where its handle stops when moved past either end from code
// (silently), the handle put back after.
std::pair<double, double> range_of(ValueSlider& slider) {
    // Read before the two probes move the handle. On a slider from 0 to 4 they stop at 0.0 and
    // 4.0, and the last call puts this value back.
    const double was = slider.position_value();
    slider.show_value(-1e9);
    const double from = slider.position_value();
    slider.show_value(1e9);
    const double to = slider.position_value();
    slider.show_value(was);
    return {from, to};
}

// Puts a pixmap straight on the panel, without going through App or the session. Red is far from
// the empty panel's colour, so a picture left behind would show in a rendered pixel.
void show_something(QLabel& panel) {
    QPixmap picture(40, 30);
    picture.fill(Qt::red);
    panel.setPixmap(picture);
}

// A full result as a completed run leaves it.
void set_full_result(ImageSession& images, RgbImage image) {
    // A full result is stored under a run's ticket, so a run is started and handed back first. If
    // the hand-back fails, ASSERT_TRUE leaves this helper only; the calling test goes on with the
    // failure recorded.
    const RunTicket run = images.start_run();
    ASSERT_TRUE(images.hand_back(run));
    images.set_full_result(run, std::move(image));
}

// An image wider than any fitting box is, and one taller: shown on the two panels
// they tell the box's width and height.
const RgbImage& wide_image() {
    // Built on first use and then shared by reference, so the tests that need the large picture do
    // not allocate it again.
    static const RgbImage image = solid_image(4000, 1000);
    return image;
}
const RgbImage& tall_image() {
    static const RgbImage image = solid_image(1000, 4000);
    return image;
}
QSize size_of(const RgbImage& image) {
    return {image.cols(), image.rows()};
}

// GoogleTest builds this fixture anew for each test, so settings, images and a pending preview do
// not carry over from one to the next.
class AppState : public ::testing::Test {
  protected:
    App& app() { return *shown.app; }
    MainWindowWidgets& w() { return shown.widgets; }
    AppSettings& s() { return shown.model.settings; }
    ImageSession& images() { return shown.model.images; }
    StatusLine& status() { return shown.model.status; }

    // Whether the panels show the wide and the tall image fitted each into its own
    // panel, the whole picture inside it.
    static bool fitted_into_their_panels(const MainWindowWidgets& w) {
        // The size is compared with what displayed_size gives for the panel's own box, so swapped
        // boxes would fail. The second condition catches a picture of the right size that is drawn
        // partly outside the panel.
        const auto fits = [](const ImagePanel& panel, const RgbImage& image) {
            return panel.pixmap().size() == displayed_size(size_of(image), panel.fitting_box()) &&
                   panel.rect().contains(panel.picture_rect());
        };
        return fits(*w.src_panel, wide_image()) && fits(*w.tgt_panel, tall_image());
    }

    ShownApp shown;
};

TEST_F(AppState, StartsEmptyWithDefaultsAndBothActionButtonsDisabled) {
    EXPECT_EQ(shown.model.language.code(), "en");
    EXPECT_TRUE(images().src().empty());
    EXPECT_TRUE(images().tgt().empty());
    EXPECT_TRUE(images().res().empty());
    EXPECT_TRUE(images().full_res_result().empty());
    EXPECT_EQ(shown.fitting_box(), w().tgt_panel->size());  // the panel itself
    // One pixel of difference is allowed, since an odd width cannot be split into two equal
    // halves.
    EXPECT_NEAR(w().src_panel->width(), w().tgt_panel->width(), 1);
    EXPECT_EQ(w().src_panel->height(), w().tgt_panel->height());
    EXPECT_FALSE(app().preview_pending());
    EXPECT_EQ(s().grain_var.get(), 0.0);
    EXPECT_EQ(s().structure_var.get(), 2.0);
    EXPECT_EQ(s().cs_var.get(), Profile::sRGB);
    EXPECT_EQ(s().format_var.get(), FileType::PNG);
    EXPECT_EQ(s().bit_var.get(), 8);
    // The setting and the combo's text are checked apart, so a combo showing another choice than
    // the setting holds is caught.
    EXPECT_EQ(w().cs_combo->currentText(), en("profile_srgb"));
    EXPECT_EQ(w().format_combo->currentText(), en("ext_png"));
    EXPECT_EQ(w().bit_combo->currentText(), en("bit_8"));
    EXPECT_EQ(s().quality_var.get(), 95);
    EXPECT_EQ(status().get(), en("status_ready"));
    EXPECT_FALSE(w().proc_btn->isEnabled());
    EXPECT_FALSE(w().save_btn->isEnabled());
    // The list's type is spelled out because the widgets are of different classes, from which a
    // braced list has no common type to deduce.
    for (QWidget* enabled : std::initializer_list<QWidget*>{
             w().lang_btn, w().btn_load_src, w().btn_load_tgt, w().cs_combo, w().grain_slider,
             w().structure_slider, w().format_combo, w().bit_combo, w().quality_scale,
             w().clear_btn, w().reset_btn}) {
        EXPECT_TRUE(enabled->isEnabled()) << enabled->objectName().toStdString();
    }
    EXPECT_TRUE(w().quality_frame->isHidden());
    EXPECT_NEAR(w().grain_slider->position_value(), 0.0, 1e-9);
    EXPECT_NEAR(w().structure_slider->position_value(), 2.0, 1e-9);
    EXPECT_NEAR(w().quality_scale->position_value(), 95.0, 1e-9);
    using Range = std::pair<double, double>;
    // range_of pushes each handle past both ends. The checks after these three confirm that the
    // handle came back and that such moves from code scheduled no preview.
    EXPECT_EQ(range_of(*w().grain_slider), Range(0.0, 4.0));
    EXPECT_EQ(range_of(*w().structure_slider), Range(0.0, 5.0));
    EXPECT_EQ(range_of(*w().quality_scale), Range(10.0, 100.0));
    EXPECT_NEAR(w().structure_slider->position_value(), 2.0, 1e-9);  // put back
    EXPECT_FALSE(app().preview_pending());
}

TEST_F(AppState, WindowIsSizedAndBoundedBelow) {
    EXPECT_EQ(shown.window->size(), QSize(1400, 850));
    const QSize least = shown.window->minimumSize();
    EXPECT_GE(least.width(), 1100);
    EXPECT_GE(least.height(), 650);
    // The request is far below the minimum, and Qt stops the window at its minimum size, so the
    // two must then be equal.
    shown.window->resize(1, 1);
    shown.settle();
    EXPECT_EQ(shown.window->size(), least);
}

TEST_F(AppState, ImagesFitTheirOwnPanelsWhateverTheWindowsSizeAndTheirShape) {
    images().load_reference(wide_image());
    images().load_target(tall_image());
    app()._show(wide_image(), *w().src_panel);
    app()._show(tall_image(), *w().tgt_panel);
    // The sizes include one below the minimum, where the window stops at its least size, and one
    // much wider than it is high, where the height is what limits the pictures.
    for (const QSize window :
         {QSize(1400, 850), QSize(1100, 650), QSize(1600, 1000), QSize(1, 1), QSize(3000, 700)}) {
        shown.window->resize(window);
        shown.settle();
        EXPECT_TRUE(fitted_into_their_panels(w())) << window.width() << "x" << window.height();
    }
    // A square texture at the first size keeps its top and bottom rows.
    shown.window->resize(1400, 850);
    shown.settle();
    const RgbImage square = solid_image(2048, 2048);
    app()._show(square, *w().tgt_panel);
    EXPECT_TRUE(w().tgt_panel->rect().contains(w().tgt_panel->picture_rect()));
    EXPECT_EQ(w().tgt_panel->pixmap().size(),
              displayed_size({2048, 2048}, w().tgt_panel->fitting_box()));
}

TEST_F(AppState, ProcessButtonIsEnabledExactlyWhenBothImagesAreLoaded) {
    struct Case {
        bool reference;
        bool target;
        bool enabled;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false},
                         Case{false, true, false}, Case{true, true, true}}) {
        // Each round starts from an empty session, so an image loaded in the round before cannot
        // count towards this one.
        images().clear();
        if (c.reference) images().load_reference(solid_image(8, 6));
        if (c.target) images().load_target(solid_image(6, 8));
        w().proc_btn->setEnabled(!c.enabled);  // start from the other state
        app()._check_ready();
        EXPECT_EQ(w().proc_btn->isEnabled(), c.enabled) << c.reference << c.target;
        EXPECT_FALSE(w().save_btn->isEnabled());  // the rule leaves save alone
    }
}

TEST_F(AppState, ClearAllEmptiesImagesAndPanelsAndKeepsSettingsAndLanguage) {
    // Images, panels, buttons and several settings are first moved off their starting values.
    // Otherwise a clear that skipped one of them, or that wrongly reset a setting, would still
    // pass the checks below.
    images().load_reference(solid_image(8, 6));
    images().load_target(solid_image(6, 8));
    images().set_preview(solid_image(6, 8));
    set_full_result(images(), solid_image(6, 8));
    show_something(*w().src_panel);
    show_something(*w().tgt_panel);
    w().proc_btn->setEnabled(true);
    w().save_btn->setEnabled(true);
    s().grain_var.set(1.5);
    s().cs_var.set(Profile::AdobeRGB);
    s().format_var.set(FileType::TGA);
    s().quality_var.set(40);

    // A click on the button tests its connection to the handler as well, which the later tests
    // skip by calling _clear_all directly.
    QTest::mouseClick(w().clear_btn, Qt::LeftButton);

    EXPECT_TRUE(images().src().empty());
    EXPECT_TRUE(images().tgt().empty());
    EXPECT_TRUE(images().res().empty());
    EXPECT_TRUE(images().full_res_result().empty());
    for (QLabel* panel : {w().src_panel, w().tgt_panel}) {
        EXPECT_TRUE(panel->pixmap().isNull());
        // A null pixmap alone does not prove that the old picture has gone from view, so the
        // middle pixel is rendered and compared with the empty panel's colour.
        EXPECT_EQ(rendered_pixel(*panel, {panel->width() / 2, panel->height() / 2}),
                  QColor("#181818"));
    }
    EXPECT_FALSE(w().proc_btn->isEnabled());
    EXPECT_FALSE(w().save_btn->isEnabled());
    EXPECT_EQ(status().get(), en("status_cleared"));
    // The check above shows that the right key was used. This one compares the words themselves
    // and shows that the label in the window follows the status line.
    EXPECT_EQ(qobject_cast<QLabel*>(shown.window->findChild<QWidget*>("status_lbl"))->text(),
              QString::fromUtf8("\U0001F5D1 Cleared. Load new textures."));
    EXPECT_EQ(s().grain_var.get(), 1.5);
    EXPECT_EQ(w().grain_lbl->text(), QStringLiteral("1.5"));
    EXPECT_EQ(s().cs_var.get(), Profile::AdobeRGB);
    EXPECT_EQ(w().cs_combo->currentText(), en("profile_adobe"));
    EXPECT_EQ(w().format_combo->currentText(), en("ext_tga"));
    EXPECT_EQ(s().quality_var.get(), 40);
    EXPECT_EQ(shown.model.language.code(), "en");
}

TEST_F(AppState, ClearAllCancelsAPendingPreview) {
    images().load_reference(solid_image(8, 6));
    images().load_target(solid_image(6, 8));
    // Both images are loaded first because a slider change schedules a preview only then; the
    // assertion below makes sure there is something to cancel.
    app()._on_slider_change();
    ASSERT_TRUE(app().preview_pending());
    app()._clear_all();
    EXPECT_FALSE(app().preview_pending());
    // Waits for twice the preview delay, so that a timer which was only forgotten and not stopped
    // would fire and change the status or leave a preview behind.
    QTest::qWait(2 * kPreviewDelayMs);
    EXPECT_EQ(status().get(), en("status_cleared"));
    EXPECT_TRUE(images().res().empty());
}

TEST_F(AppState, ClearAllWithNothingLoadedStillClears) {
    app()._clear_all();
    // The second call finds everything already cleared and must end in the same state.
    app()._clear_all();
    EXPECT_EQ(status().get(), en("status_cleared"));
    EXPECT_FALSE(w().proc_btn->isEnabled());
}

TEST_F(AppState, ResetDefaultsMovesSlidersBackAndRewritesLabelsWithoutCallingThem) {
    QTest::keyClick(w().grain_slider, Qt::Key_End);  // the user drags grain to its end
    ASSERT_EQ(s().grain_var.get(), 4.0);
    // The slider's whole-number positions are thousandths, so 3700 stands for 3.7. This move sets
    // the variable and the label too, as the assertions after it confirm.
    w().grain_slider->setValue(3700);  // then back to 3.7
    ASSERT_NEAR(s().grain_var.get(), 3.7, 1e-12);
    ASSERT_EQ(w().grain_lbl->text(), QStringLiteral("3.7"));
    s().structure_var.set(0.4);
    s().cs_var.set(Profile::ProPhoto);
    // 16 bits is picked while PNG still offers it. Going to JPEG then cuts the list down to 8
    // bits, so the reset has to restore the list of choices as well as the format.
    pick(*w().bit_combo, en("bit_16"));
    pick(*w().format_combo, en("ext_jpg"));
    ASSERT_FALSE(w().quality_frame->isHidden());
    ASSERT_EQ(choices_of(*w().bit_combo), QStringList{en("bit_8")});
    s().quality_var.set(40);
    w().proc_btn->setEnabled(true);
    w().save_btn->setEnabled(true);
    set_full_result(images(), solid_image(4, 4));
    const RgbImage kept = images().full_res_result();
    // The spies start after the moves above, so they count the reset alone. Zero means the handles
    // moved without the signal of a user's move, and yet the labels below must show the new
    // values.
    QSignalSpy grain_moved(w().grain_slider, &ValueSlider::userMoved);
    QSignalSpy structure_moved(w().structure_slider, &ValueSlider::userMoved);
    QSignalSpy quality_moved(w().quality_scale, &ValueSlider::userMoved);

    QTest::mouseClick(w().reset_btn, Qt::LeftButton);

    EXPECT_EQ(s().grain_var.get(), 0.0);
    EXPECT_EQ(s().structure_var.get(), 2.0);
    EXPECT_NEAR(w().grain_slider->position_value(), 0.0, 1e-9);
    EXPECT_NEAR(w().structure_slider->position_value(), 2.0, 1e-9);
    EXPECT_EQ(w().grain_lbl->text(), QStringLiteral("0.0"));
    EXPECT_EQ(w().structure_lbl->text(), QStringLiteral("2.0"));
    EXPECT_EQ(grain_moved.count(), 0);
    EXPECT_EQ(structure_moved.count(), 0);
    EXPECT_EQ(quality_moved.count(), 0);
    EXPECT_EQ(s().cs_var.get(), Profile::sRGB);
    EXPECT_EQ(w().cs_combo->currentText(), en("profile_srgb"));
    EXPECT_EQ(s().format_var.get(), FileType::PNG);
    EXPECT_EQ(w().format_combo->currentText(), en("ext_png"));
    EXPECT_EQ(s().bit_var.get(), 8);
    EXPECT_EQ(w().bit_combo->currentText(), en("bit_8"));
    EXPECT_EQ(choices_of(*w().bit_combo), (QStringList{en("bit_8"), en("bit_16")}));
    EXPECT_EQ(s().quality_var.get(), 95);
    EXPECT_EQ(w().quality_lbl->text(), QStringLiteral("95%"));
    EXPECT_NEAR(w().quality_scale->position_value(), 95.0, 1e-9);
    EXPECT_TRUE(w().quality_frame->isHidden());
    // No reference or target is loaded here, so no preview follows the reset and its message stays
    // in the status line.
    EXPECT_EQ(status().get(), en("status_reset"));
    // Images, results and both buttons stay as they were.
    EXPECT_TRUE(w().proc_btn->isEnabled());
    EXPECT_TRUE(w().save_btn->isEnabled());
    EXPECT_TRUE(images().full_res_result() == kept);
    EXPECT_EQ(shown.model.language.code(), "en");
}

TEST_F(AppState, FormatChoiceGovernsTheQualityControlsAndTheBitDepths) {
    // One format choice and what must hold after it. `bits_after` depends on the steps before it,
    // so the rows cannot be reordered freely.
    struct Step {
        const char* format;
        bool quality_shown;
        QStringList offered;
        int bits_after;
    };
    // 16 bits chosen under PNG survive TIFF, fall back to 8 under BMP and JPEG,
    // and stay at 8 when PNG comes back.
    pick(*w().bit_combo, en("bit_16"));
    // The last row is JPEG, which leaves the quality frame visible for the geometry check after
    // the loop.
    const Step steps[] = {
        {"ext_tif", false, {en("bit_8"), en("bit_16")}, 16},
        {"ext_bmp", false, {en("bit_8")}, 8},
        {"ext_jpg", true, {en("bit_8")}, 8},
        {"ext_tga", false, {en("bit_8")}, 8},
        {"ext_png", false, {en("bit_8"), en("bit_16")}, 8},
        {"ext_jpg", true, {en("bit_8")}, 8},
    };
    for (const Step& step : steps) {
        // Adds the format's key to a failure message, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(step.format);
        pick(*w().format_combo, en(step.format));
        EXPECT_EQ(w().quality_frame->isHidden(), !step.quality_shown);
        EXPECT_EQ(choices_of(*w().bit_combo), step.offered);
        EXPECT_EQ(s().bit_var.get(), step.bits_after);
        EXPECT_EQ(w().bit_combo->currentText(), step.bits_after == 16 ? en("bit_16") : en("bit_8"));
    }
    // The quality frame comes back at its own place in the grid.
    shown.settle();
    // The frame is measured, hidden by PNG, shown again by JPEG and measured once more, with a
    // settle after each change because Qt lays widgets out again through later events.
    const QRect placed = w().quality_frame->geometry();
    pick(*w().format_combo, en("ext_png"));
    shown.settle();
    pick(*w().format_combo, en("ext_jpg"));
    shown.settle();
    // Without this, two empty rectangles would compare equal and the check below would prove
    // nothing.
    EXPECT_FALSE(placed.isEmpty());
    EXPECT_EQ(w().quality_frame->geometry(), placed);
}

TEST_F(AppState, ResetDefaultsWithFewerThanTwoImagesSchedulesNothing) {
    // One image is one short of what a preview needs, yet the reset must still do its work and
    // report it.
    images().load_reference(solid_image(8, 6));
    app()._reset_defaults();
    EXPECT_FALSE(app().preview_pending());
    EXPECT_EQ(status().get(), en("status_reset"));
}

TEST_F(AppState, UserMovingAStrengthUpdatesOnlyItsSettingAndLabel) {
    // A key press takes the same route as a user's move, unlike show_value. Home sends the handle
    // to the lower end, 0.0.
    QTest::keyClick(w().structure_slider, Qt::Key_Home);
    EXPECT_EQ(s().structure_var.get(), 0.0);
    EXPECT_EQ(w().structure_lbl->text(), QStringLiteral("0.0"));
    EXPECT_EQ(status().get(), en("status_ready"));  // one image short: nothing else moves
    EXPECT_FALSE(app().preview_pending());
}

TEST_F(AppState, TextLookupFollowsTheCurrentLanguageAndAnswersUnknownKeysWithThemselves) {
    EXPECT_EQ(app()._t("btn_clear"), QStringLiteral("Clear All"));
    // Nothing is rebuilt between the two lookups: _t goes by the language that is set when it is
    // called.
    shown.model.language.set("ru");
    EXPECT_EQ(app()._t("btn_clear"),
              QString::fromUtf8("\u041E\u0447\u0438\u0441\u0442\u0438\u0442\u044C "
                                "\u0432\u0441\u0451"));
    // Russian is still set here, so this also shows that the title is the same in both languages.
    EXPECT_EQ(app()._t("title"), QStringLiteral("Lumarix | AI Structure"));
    for (const char* code : {"en", "ru"}) {
        shown.model.language.set(code);
        // A text missing from the table thus shows up as its key, not as an empty label.
        EXPECT_EQ(app()._t("missing_key"), QStringLiteral("missing_key")) << code;
    }
}

TEST_F(AppState, CoresLabelShowsTheProcessorCount) {
    auto* cores = qobject_cast<QLabel*>(shown.window->findChild<QWidget*>("cores_lbl"));
    // Stops the test when no label has that name, before text() is called through a null pointer.
    ASSERT_NE(cores, nullptr);
    EXPECT_EQ(cores->text(), QStringLiteral("Cores: %1").arg(logical_processor_count()));
}

}  // namespace
}  // namespace lumarix
