/*
 * Drives the real main window through language switches and checks which texts follow the language
 * and which stay as they were. Every test starts from a newly built application in English, so one
 * switch leads to Russian and a second one back to English. Widgets are found by object name in
 * the shown window, and their texts are compared with literals or with entries read straight from
 * the text table. A switch is made either by a click on the language button or by calling its
 * command directly; the checks then read the widgets, the settings, the images and the status line
 * of that same application.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include "app/texts/texts.hpp"
#include "parallel/thread_limits.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

using testing::choices_of;
using testing::pick;
using testing::ShownApp;

// Reads the table with the language given outright, so the expected text does not depend on what
// the application currently shows.
QString en(const char* key) {
    return QString::fromStdString(lookup_text(LANG, "en", key));
}
QString ru(const char* key) {
    return QString::fromStdString(lookup_text(LANG, "ru", key));
}
// Anything other than "en" counts as Russian, so a mistyped code would quietly give Russian texts.
QString in(const std::string& lang, const char* key) {
    return lang == "en" ? en(key) : ru(key);
}

// cv::Mat takes rows before columns, so the height goes first: solid_image(8, 6) gives 6 rows of 8
// pixels. The swap matters in the tests that use different sizes for reference and target.
RgbImage solid_image(int width, int height) {
    return RgbImage::adopt(cv::Mat(height, width, CV_8UC3, cv::Scalar(10, 20, 30)));
}

// googletest builds a new fixture object for each test, so a language, setting or image changed in
// one test does not reach the next. The short accessors hand out references into the shown
// application and are valid as long as the fixture lives.
class LanguageSwitch : public ::testing::Test {
  protected:
    App& app() { return *shown.app; }
    MainWindowWidgets& w() { return shown.widgets; }
    AppSettings& s() { return shown.model.settings; }
    StatusLine& status() { return shown.model.status; }
    const std::string& lang() const { return shown.model.language.code(); }

    // Searches the whole widget tree below the window. A name that is not found throws, which
    // fails the test with the missing name instead of dereferencing null.
    QWidget& part(const char* name) {
        auto* widget = shown.window->findChild<QWidget*>(QString::fromLatin1(name));
        if (!widget) throw std::runtime_error(std::string("no widget named ") + name);
        return *widget;
    }
    // The three casts cover the kinds of widget whose text is read here; a group box gives its
    // title. A widget of another kind throws, so it cannot pass as one with an empty text.
    QString text_of(const char* name) {
        QWidget& widget = part(name);
        if (auto* label = qobject_cast<QLabel*>(&widget)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(&widget)) return button->text();
        if (auto* group = qobject_cast<QGroupBox*>(&widget)) return group->title();
        throw std::runtime_error(std::string("no text on ") + name);
    }

    ShownApp shown;
};

// Goes through a real mouse click, so the button's connection to the command is tested along with
// the relabelling.
TEST_F(LanguageSwitch, RightAfterStartASwitchShowsTheRussianTexts) {
    QTest::mouseClick(w().lang_btn, Qt::LeftButton);

    EXPECT_EQ(lang(), "ru");
    // These expectations are spelled out rather than looked up. A wrong entry in the table would
    // otherwise go unnoticed, because widget and expectation would both take it from there.
    EXPECT_EQ(text_of("lang_btn"), QString::fromUtf8("\U0001F1F7 RU"));
    EXPECT_EQ(text_of("contacts_btn"),
              QString::fromUtf8("\U0001F4E7 \u041A\u043E\u043D\u0442\u0430\u043A\u0442\u044B"));
    EXPECT_EQ(text_of("lf"), QString::fromUtf8("\u042D\u0442\u0430\u043B\u043E\u043D"));
    EXPECT_EQ(text_of("rt"), QString::fromUtf8("\u0426\u0435\u043B\u044C (\u0418\u043D\u0442"
                                               "\u0435\u0440\u0430\u043A\u0442\u0438\u0432"
                                               "\u043D\u043E)"));
    EXPECT_EQ(text_of("settings_frame"),
              QString::fromUtf8("\u041D\u0430\u0441\u0442\u0440\u043E\u0439\u043A\u0438 "
                                "\u043E\u0431\u0440\u0430\u0431\u043E\u0442\u043A\u0438"));
    // The widget's name and its text key differ here: btn_load_src shows the text stored under
    // btn_load_ref.
    EXPECT_EQ(text_of("btn_load_src"), ru("btn_load_ref"));
    EXPECT_EQ(text_of("btn_load_tgt"), ru("btn_load_tgt"));
    EXPECT_EQ(text_of("proc_btn"), ru("btn_process"));
    EXPECT_EQ(text_of("save_btn"), ru("btn_save"));
    EXPECT_EQ(text_of("clear_btn"), ru("btn_clear"));
    EXPECT_EQ(text_of("reset_btn"), ru("btn_reset"));
    // The message is checked twice, in the status model and on the label that shows it, so a label
    // that missed the change fails too.
    EXPECT_EQ(status().get(), ru("status_ready"));
    EXPECT_EQ(text_of("status_lbl"), ru("status_ready"));
}

TEST_F(LanguageSwitch, RelabelledWidgetsFollowEverySwitchInBothDirections) {
    // Pairs a widget's object name with the key of its text in the table; the two often differ.
    struct Case {
        const char* name;
        const char* key;
    };
    const Case relabelled[] = {
        {"lang_btn", "lang"},
        {"contacts_btn", "contacts"},
        {"lf", "ref_title"},
        {"rt", "tgt_title"},
        {"settings_frame", "settings"},
        {"btn_load_src", "btn_load_ref"},
        {"btn_load_tgt", "btn_load_tgt"},
        {"proc_btn", "btn_process"},
        {"save_btn", "btn_save"},
        {"clear_btn", "btn_clear"},
        {"reset_btn", "btn_reset"},
    };
    // The start is English, so four switches give ru, en, ru, en. The second round shows that
    // relabelling still works after a return to English.
    for (const std::string expected : {"ru", "en", "ru", "en"}) {
        app()._toggle_language();
        // Stops here on a mismatch, since every text below would then be compared with the wrong
        // language.
        ASSERT_EQ(lang(), expected);
        for (const Case& c : relabelled) {
            EXPECT_EQ(text_of(c.name), in(expected, c.key)) << c.name << " in " << expected;
        }
        // The window title is the same text in both languages.
        EXPECT_EQ(shown.window->windowTitle(), QStringLiteral("Lumarix | AI Structure"));
    }
}

// The first switch turns the ready message Russian. The second one relabels the buttons in English
// but leaves that message alone, so the window ends with English buttons above a Russian status.
TEST_F(LanguageSwitch, SecondSwitchKeepsTheRussianReadyMessage) {
    app()._toggle_language();
    app()._toggle_language();
    EXPECT_EQ(lang(), "en");
    EXPECT_EQ(text_of("lang_btn"), QString::fromUtf8("\U0001F1EC EN"));
    EXPECT_EQ(text_of("contacts_btn"), QStringLiteral("\U0001F4E7 Contacts"));
    // The Russian ready message holds none of the three words.
    EXPECT_EQ(status().get(), ru("status_ready"));
}

TEST_F(LanguageSwitch, LeavesEverythingOutsideTheRelabelledSetAsItWas) {
    // The values set here differ from the ones the window starts with (0.0, 2.0, 95% and sRGB), so
    // a switch that reset them would show.
    s().grain_var.set(1.5);
    s().structure_var.set(0.7);
    s().quality_var.set(40);
    s().cs_var.set(Profile::AdobeRGB);
    ImageSession& images = shown.model.images;
    images.load_reference(solid_image(8, 6));
    images.load_target(solid_image(6, 8));
    images.set_preview(solid_image(6, 8));
    // The full result is stored under the ticket of a run, so a run is started and handed back
    // first. This fills the last of the four image slots compared below.
    const RunTicket run = images.start_run();
    ASSERT_TRUE(images.hand_back(run));
    images.set_full_result(run, solid_image(6, 8));
    // Taken before the first switch and used as the expectation after both of them.
    const RgbImage src = images.src(), tgt = images.tgt(), res = images.res(),
                   full = images.full_res_result();
    // Put straight on the panel, with a size that matches none of the images. If a switch cleared
    // the panel or drew it afresh from the session, the size would no longer be 12 by 9.
    QPixmap picture(12, 9);
    picture.fill(Qt::red);
    w().tgt_panel->setPixmap(picture);
    const QStringList profiles = choices_of(*w().cs_combo);
    const QStringList formats = choices_of(*w().format_combo);
    // Built from the same processor count as the expected label, so the test holds on machines
    // with any number of cores.
    const QString cores = QStringLiteral("Cores: %1").arg(logical_processor_count());

    // The names serve as trace labels for the two rounds; the switch itself goes from English to
    // Russian and then back.
    for (const char* lang : {"ru", "en"}) {
        SCOPED_TRACE(lang);
        app()._toggle_language();
        EXPECT_EQ(text_of("title_lbl"), QStringLiteral("Lumarix | AI Structure"));
        EXPECT_EQ(text_of("profile_lbl"), QStringLiteral("Color Profile:"));
        EXPECT_EQ(text_of("grain_caption_lbl"), QStringLiteral("Grain (Veins):"));
        EXPECT_EQ(text_of("structure_caption_lbl"), QStringLiteral("AI Structure:"));
        EXPECT_EQ(text_of("format_lbl"), QStringLiteral("Export Format:"));
        EXPECT_EQ(text_of("bitdepth_lbl"), QStringLiteral("Bit Depth:"));
        EXPECT_EQ(text_of("jpeg_quality_lbl"), QStringLiteral("JPEG Quality:"));
        EXPECT_EQ(text_of("cores_lbl"), cores);
        EXPECT_EQ(text_of("grain_lbl"), QStringLiteral("1.5"));
        EXPECT_EQ(text_of("structure_lbl"), QStringLiteral("0.7"));
        EXPECT_EQ(text_of("quality_lbl"), QStringLiteral("40%"));
        EXPECT_EQ(choices_of(*w().cs_combo), profiles);
        EXPECT_EQ(choices_of(*w().format_combo), formats);
        // Makes sure the lists compared above hold real entries, as two empty lists would be equal
        // as well.
        EXPECT_TRUE(formats.contains(QStringLiteral("JPEG (Compressed)")));
        EXPECT_EQ(s().cs_var.get(), Profile::AdobeRGB);
        // Compared with the English text in both rounds: the drop-downs keep their English entries
        // under Russian labels.
        EXPECT_EQ(w().cs_combo->currentText(), en("profile_adobe"));
        EXPECT_EQ(s().format_var.get(), FileType::PNG);
        EXPECT_EQ(w().format_combo->currentText(), en("ext_png"));
        EXPECT_EQ(s().grain_var.get(), 1.5);
        EXPECT_EQ(s().structure_var.get(), 0.7);
        EXPECT_EQ(s().quality_var.get(), 40);
        EXPECT_TRUE(images.src() == src);
        EXPECT_TRUE(images.tgt() == tgt);
        EXPECT_TRUE(images.res() == res);
        EXPECT_TRUE(images.full_res_result() == full);
        EXPECT_EQ(w().tgt_panel->pixmap().size(), picture.size());
        // Both images are loaded, yet a language switch must not set off a new preview.
        EXPECT_FALSE(app().preview_pending());
    }
}

TEST_F(LanguageSwitch, TheStatusLineGivesWayToTheReadyMessageOrStaysAsItWasSaid) {
    // The rule itself, case by case, is the status line's (status_line_test.cpp).
    struct Case {
        // A pointer to the App command that puts the message under test on the status line.
        void (App::*command)();
        const char* key;
        bool becomes_ready;
    };
    for (const Case& c : {Case{&App::_clear_all, "status_cleared", true},  // "Load new ..."
                          Case{&App::_reset_defaults, "status_reset", false}}) {
        SCOPED_TRACE(c.key);
        for (const char* from : {"en", "ru"}) {
            // Each round ends with a switch, so the next one normally starts in the right
            // language: the "en" round leaves Russian for the "ru" round, and that one leaves
            // English for the next command.
            if (lang() != from) app()._toggle_language();
            (app().*c.command)();
            ASSERT_EQ(status().get(), in(from, c.key));
            app()._toggle_language();
            // A message gives way when it was said in English and its command is marked for it.
            // After clearing in English, the switch shows the Russian ready message; after
            // clearing in Russian, the cleared message stays Russian. The reset message stays in
            // both directions.
            const bool ready = c.becomes_ready && std::string(from) == "en";
            // lang() is already the new language at this point, while from is still the one the
            // message was said in.
            EXPECT_EQ(status().get(), ready ? in(lang(), "status_ready") : in(from, c.key));
            EXPECT_EQ(text_of("status_lbl"), status().get());
        }
    }
}

TEST_F(LanguageSwitch, KeepsTheFormatAndAnAllowedBitDepth) {
    struct Case {
        const char* format;
        FileType type;
        const char* bits;
        int depth;
        bool quality_shown;
        // The full list of depths the format allows, in the order of the drop-down.
        QStringList offered;
    };
    // Where 16 bits are offered they are chosen, because 8 bits is also the starting depth and
    // would hide a reset.
    const Case cases[] = {
        {"ext_jpg", FileType::JPEG, "bit_8", 8, true, {en("bit_8")}},
        {"ext_png", FileType::PNG, "bit_16", 16, false, {en("bit_8"), en("bit_16")}},
        {"ext_tif", FileType::TIFF, "bit_16", 16, false, {en("bit_8"), en("bit_16")}},
        {"ext_bmp", FileType::BMP, "bit_8", 8, false, {en("bit_8")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The format is picked before the depth, since it decides which depths the second
        // drop-down offers.
        pick(*w().format_combo, en(c.format));
        pick(*w().bit_combo, en(c.bits));
        // Two switches cover both directions and leave the window in English for the next format.
        for (int i = 0; i < 2; ++i) {
            app()._toggle_language();
            EXPECT_EQ(s().format_var.get(), c.type);
            EXPECT_EQ(w().format_combo->currentText(), en(c.format));
            // isHidden() reads the frame's own flag, so the answer does not depend on whether its
            // parents are visible.
            EXPECT_EQ(w().quality_frame->isHidden(), !c.quality_shown);
            EXPECT_EQ(choices_of(*w().bit_combo), c.offered);
            EXPECT_EQ(s().bit_var.get(), c.depth);
            EXPECT_EQ(w().bit_combo->currentText(), en(c.bits));
        }
    }
}

TEST_F(LanguageSwitch, KeepsEveryButtonsEnabledState) {
    struct Case {
        bool process;
        bool save;
    };
    // All four combinations run on one window, so the language alternates from case to case and
    // both directions of the switch are covered.
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "process " << c.process << ", save " << c.save);
        w().proc_btn->setEnabled(c.process);
        w().save_btn->setEnabled(c.save);
        app()._toggle_language();
        EXPECT_EQ(w().proc_btn->isEnabled(), c.process);
        EXPECT_EQ(w().save_btn->isEnabled(), c.save);
        // The list type is spelled out because the elements are pointers to different widget
        // classes, from which the compiler could not deduce one type.
        for (QWidget* other : std::initializer_list<QWidget*>{
                 w().lang_btn, &part("contacts_btn"), w().btn_load_src, w().btn_load_tgt,
                 w().clear_btn, w().reset_btn, w().cs_combo, w().format_combo, w().bit_combo}) {
            EXPECT_TRUE(other->isEnabled()) << other->objectName().toStdString();
        }
    }
}

// Commands run after a switch must say their messages in the language of that moment. The lookup
// behind _t, which also labels the file dialogs, is held to the same rule.
TEST_F(LanguageSwitch, TextsLookedUpLaterComeFromTheNewLanguage) {
    app()._toggle_language();
    app()._clear_all();
    EXPECT_EQ(status().get(), ru("status_cleared"));
    app()._reset_defaults();
    EXPECT_EQ(status().get(), ru("status_reset"));
    EXPECT_EQ(app()._t("filetypes"), ru("filetypes"));
    app()._toggle_language();
    app()._clear_all();
    EXPECT_EQ(status().get(), en("status_cleared"));
}

}  // namespace
}  // namespace lumarix
