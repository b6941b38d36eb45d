/*
 * Checks how the application's main window looks once it is shown: its texts, colours and fonts,
 * the cells of its settings grid, and the pixel positions of its rows, groups and buttons. Widgets
 * are looked up by object name through one fixture, and where many are checked alike, the
 * expectations sit in a table that one loop walks, naming the entry that fails. Positions are
 * compared in the coordinates of the window or of an enclosing frame. Tests that resize the
 * window, show a frame or switch the language let the layout settle before they measure again,
 * because Qt carries out layout changes through posted events.
 */
#include <gtest/gtest.h>

#include <map>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>

#include "app/texts/texts.hpp"
#include "app/toolkit/settings_grid.hpp"
#include "app/window/layout_parts.hpp"
#include "tests/app/widget_probe.hpp"

namespace lumarix {
namespace {

using testing::alignment_of;
using testing::cell_of;
using testing::choices_of;
using testing::margin_box_of;
using testing::margins_of;
using testing::rect_in;
using testing::ShownApp;

// GoogleTest constructs a new fixture for each test, so each gets its own ShownApp. A test may
// therefore resize the window, show a hidden frame or switch the language without putting anything
// back.
class MainWindowLayout : public ::testing::Test {
  protected:
    // Throws instead of returning null, so callers can use the reference at once. GoogleTest
    // reports the exception as a failure of the running test, and its message carries the name
    // that was not found, which matters after an object name is changed in the window.
    QWidget& part(const char* name) {
        auto* widget = shown.window->findChild<QWidget*>(QString::fromLatin1(name));
        if (!widget) throw std::runtime_error(std::string("no widget named ") + name);
        return *widget;
    }
    // Tries the kinds of widget that carry a text in turn; for a group box that is its title. Any
    // other kind gives a null string, so a wrong name in a table fails against the expected text
    // instead of passing unnoticed.
    QString text_of(const char* name) {
        QWidget& w = part(name);
        if (auto* label = qobject_cast<QLabel*>(&w)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(&w)) return button->text();
        if (auto* group = qobject_cast<QGroupBox*>(&w)) return group->title();
        return {};
    }
    // In window coordinates, so rectangles of widgets with different parents can be compared
    // directly.
    QRect rect_of(const char* name) { return rect_in(part(name), *shown.window); }

    ShownApp shown;
};

// The colour that covers most of the widget as it paints itself, children left out.
QColor dominant_colour(QWidget& widget) {
    // Style sheets and the palette take effect when a widget is polished, so this has to come
    // before it is rendered.
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_RGB32);
    // Magenta marks what the widget leaves unpainted. If it painted no background, magenta would
    // win the count and the comparison would fail, whereas uninitialised pixels could give any
    // colour.
    image.fill(Qt::magenta);
    // The flags name only the window background; without DrawChildren the child widgets are not
    // rendered, so a frame full of controls is still judged by its own colour.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        // The top byte is forced to opaque so that pixels are told apart by red, green and blue
        // alone.
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb best = 0;
    // Starting below zero lets the first colour win at once. The comparison is strict and the map
    // is sorted, so when two colours cover equally many pixels the one with the smaller value is
    // kept.
    int most = -1;
    for (const auto& [rgb, n] : counts) {
        if (n > most) best = rgb, most = n;
    }
    return QColor(best);
}

// Compares each text with the English entry of the LANG table, which also shows that the window
// starts in English. Widget name and text key are listed separately because they can differ:
// btn_load_src shows the text of btn_load_ref.
TEST_F(MainWindowLayout, WidgetsShowTheirTextsInEnglish) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {"title_lbl", "title"},
        {"lang_btn", "lang"},
        {"contacts_btn", "contacts"},
        {"lf", "ref_title"},
        {"rt", "tgt_title"},
        {"btn_load_src", "btn_load_ref"},
        {"btn_load_tgt", "btn_load_tgt"},
        {"settings_frame", "settings"},
        {"profile_lbl", "profile"},
        {"grain_caption_lbl", "grain"},
        {"structure_caption_lbl", "structure"},
        {"format_lbl", "format"},
        {"bitdepth_lbl", "bitdepth"},
        {"jpeg_quality_lbl", "jpeg_quality"},
        {"cores_lbl", "cores"},
        {"proc_btn", "btn_process"},
        {"save_btn", "btn_save"},
        {"clear_btn", "btn_clear"},
        {"reset_btn", "btn_reset"},
        {"status_lbl", "status_ready"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_of(c.name), QString::fromStdString(lookup_text(LANG, "en", c.key)))
            << c.name;
    }
    // The title is also compared with a literal. The loop above takes its expectation from the
    // text table and would follow a changed entry there, while this line would not.
    EXPECT_EQ(text_of("title_lbl"), QStringLiteral("Lumarix | AI Structure"));
    EXPECT_EQ(shown.window->windowTitle(), QStringLiteral("Lumarix | AI Structure"));
    // Starting values of the settings as the labels format them: one decimal for the two sliders,
    // a percent sign for the quality.
    EXPECT_EQ(text_of("grain_lbl"), QStringLiteral("0.0"));
    EXPECT_EQ(text_of("structure_lbl"), QStringLiteral("2.0"));
    EXPECT_EQ(text_of("quality_lbl"), QStringLiteral("95%"));
    const MainWindowWidgets& w = shown.widgets;
    // List equality covers order as well as content, so moving an entry within a drop-down fails
    // here too.
    EXPECT_EQ(choices_of(*w.cs_combo),
              (QStringList{"sRGB IEC61966-2.1", "Adobe RGB (1998)", "ProPhoto RGB"}));
    EXPECT_EQ(choices_of(*w.format_combo),
              (QStringList{"PNG (Lossless)", "JPEG (Compressed)", "TIFF (Lossless)",
                           "TGA (Truevision)", "BMP (Bitmap)"}));
    EXPECT_EQ(choices_of(*w.bit_combo), (QStringList{"8-bit", "16-bit"}));
    EXPECT_EQ(w.cs_combo->currentText(), QStringLiteral("sRGB IEC61966-2.1"));
    EXPECT_EQ(w.format_combo->currentText(), QStringLiteral("PNG (Lossless)"));
    EXPECT_EQ(w.bit_combo->currentText(), QStringLiteral("8-bit"));
}

// The background is judged by rendered pixels, the text colour by the palette. Smoothed glyph
// edges blend into the background, so the exact text colour would be hard to read from the image.
TEST_F(MainWindowLayout, PlainWidgetsHaveTheirColours) {
    struct Case {
        const char* name;
        const char* background;
        const char* text;  // nullptr: shows no text
    };
    const Case cases[] = {
        {"central", "#121212", nullptr},
        {"top_bar", "#1e1e1e", nullptr},
        {"title_lbl", "#1e1e1e", "#ffffff"},
        {"separator", "#333333", nullptr},
        {"preview_frame", "#121212", nullptr},
        {"src_panel", "#181818", nullptr},
        {"tgt_panel", "#181818", nullptr},
        {"lf", "#1e1e1e", nullptr},
        {"rt", "#1e1e1e", nullptr},
        {"settings_frame", "#1e1e1e", nullptr},
        {"profile_lbl", "#1e1e1e", "#cccccc"},
        {"grain_caption_lbl", "#1e1e1e", "#cccccc"},
        {"structure_caption_lbl", "#1e1e1e", "#cccccc"},
        {"format_lbl", "#1e1e1e", "#cccccc"},
        {"bitdepth_lbl", "#1e1e1e", "#cccccc"},
        {"grain_lbl", "#1e1e1e", "#0078d7"},
        {"structure_lbl", "#1e1e1e", "#9b59b6"},
        {"quality_frame", "#1e1e1e", nullptr},
        {"jpeg_quality_lbl", "#1e1e1e", "#e74c3c"},
        {"quality_lbl", "#1e1e1e", "#e74c3c"},
        {"cores_lbl", "#1e1e1e", "#888888"},
        {"btns_frame", "#121212", nullptr},
        {"left_btns", "#121212", nullptr},
        {"right_btns", "#121212", nullptr},
        {"status_lbl", "#121212", "#666666"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget& w = part(c.name);
        EXPECT_EQ(dominant_colour(w), QColor(c.background));
        if (c.text) {
            // Asks for the role the widget itself draws its foreground with, so the check holds
            // whichever palette role that is.
            EXPECT_EQ(w.palette().color(w.foregroundRole()), QColor(c.text));
        }
    }
    // The table gives the group box no text colour, so its title colour is checked here by naming
    // the role directly.
    EXPECT_EQ(part("lf").palette().color(QPalette::WindowText), QColor("#888888"));
}

// A widget's font() is the font that was requested, not the one the system found for it. The
// family check therefore also holds on a machine where Segoe UI is not installed.
TEST_F(MainWindowLayout, WidgetsHaveTheirFonts) {
    struct Case {
        const char* name;
        int points;
        bool bold;
    };
    const Case cases[] = {
        {"title_lbl", 12, true},
        {"status_lbl", 9, false},
        {"cores_lbl", 9, false},
        {"profile_lbl", 10, false},
        {"format_lbl", 10, false},
        {"bitdepth_lbl", 10, false},
        {"cs_combo", 10, false},
        {"format_combo", 10, false},
        {"bit_combo", 10, false},
        {"jpeg_quality_lbl", 10, false},
        {"grain_caption_lbl", 10, true},
        {"structure_caption_lbl", 10, true},
        {"grain_lbl", 10, true},
        {"structure_lbl", 10, true},
        {"quality_lbl", 10, true},
        {"lf", 10, true},
        {"rt", 10, true},
        {"settings_frame", 10, true},
        {"proc_btn", 10, true},
        {"contacts_btn", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget& w = part(c.name);
        w.ensurePolished();
        // value(0) gives an empty string for an empty family list, so a font without a family
        // fails the comparison instead of reading out of range.
        EXPECT_EQ(w.font().families().value(0), QStringLiteral("Segoe UI"));
        EXPECT_EQ(w.font().pointSize(), c.points);
        EXPECT_EQ(w.font().bold(), c.bold);
    }
}

// Checks three things for each widget: its cell in the grid, the margins of the box around it, and
// its alignment within that box. A cell is written as row, column, row span, column span, so
// quality_frame at {1, 4, 1, 3} lies in row 1 and covers columns 4 to 6. Entries with two numbers
// leave the spans to GridCell's defaults.
TEST_F(MainWindowLayout, SettingsGridPlacesEachWidgetInItsCell) {
    // Found by type, since the table below speaks of cells in this one grid; without it nothing
    // further can be checked, hence the assertion that ends the test.
    auto* grid = part("settings_frame").findChild<SettingsGrid*>();
    ASSERT_NE(grid, nullptr);
    struct Case {
        const char* name;
        GridCell cell;
        QMargins margins;
        Qt::Alignment alignment;
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // No alignment flags means that the widget fills its cell, which the three sliders rely on to
    // take the width of their column.
    const Qt::Alignment stretched = {};
    const Case cases[] = {
        {"profile_lbl", {0, 0}, margins_xy(15, 8), left},
        {"cs_combo", {0, 1}, margins_xy(5, 8), left},
        {"grain_caption_lbl", {0, 2}, margins_xy(20, 8), left},
        {"grain_slider", {0, 3}, margins_xy(5, 8), stretched},
        {"grain_lbl", {0, 4}, margins_xy(5, 8), centred},
        {"structure_caption_lbl", {0, 5}, margins_xy(20, 8), left},
        {"structure_slider", {0, 6}, margins_xy(5, 8), stretched},
        {"structure_lbl", {0, 7}, margins_xy(5, 8), centred},
        {"format_lbl", {1, 0}, margins_xy(15, 8), left},
        {"format_combo", {1, 1}, margins_xy(5, 8), left},
        {"bitdepth_lbl", {1, 2}, margins_xy(20, 8), left},
        {"bit_combo", {1, 3}, margins_xy(5, 8), left},
        {"quality_frame", {1, 4, 1, 3}, margins_xy(10, 8), left},
        {"cores_lbl", {1, 10}, margins_xy(15, 8), right},
        {"tileable_check", {1, 11}, margins_xy(15, 8), left},
        {"method_lbl", {2, 0}, margins_xy(15, 8), left},
        {"method_combo", {2, 1}, margins_xy(5, 8), left},
        {"channels_lbl", {2, 2}, margins_xy(20, 8), left},
        {"channels_combo", {2, 3}, margins_xy(5, 8), left},
        {"strength_caption_lbl", {2, 5}, margins_xy(20, 8), left},
        {"strength_slider", {2, 6}, margins_xy(5, 8), stretched},
        {"strength_lbl", {2, 7}, margins_xy(5, 8), centred},
        {"gamut_lbl", {2, 10}, margins_xy(15, 8), right},
        {"gamut_combo", {2, 11}, margins_xy(15, 8), left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cell = cell_of(*grid, part(c.name));
        // Has to be an assertion that ends the test, because the lines below dereference the cell.
        // The same goes for the margin box.
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->row, c.cell.row);
        EXPECT_EQ(cell->column, c.cell.column);
        EXPECT_EQ(cell->row_span, c.cell.row_span);
        EXPECT_EQ(cell->column_span, c.cell.column_span);
        const MarginBox* box = margin_box_of(part(c.name));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(margins_of(*box), c.margins);
        EXPECT_EQ(alignment_of(*box), c.alignment);
    }
    // Equal to the number of table entries, so a widget added to the grid without an entry above
    // is noticed here.
    EXPECT_EQ(grid->count(), 24);  // columns 8 and 9 hold nothing
    // With a stretch of zero in each column, none is favoured when the frame is wider than its
    // contents.
    for (int column = 0; column < grid->columnCount(); ++column) {
        EXPECT_EQ(grid->columnStretch(column), 0) << column;
    }
    // Packed at the top left: the group's spare width stays empty on the right.
    const QRect cores = rect_in(*margin_box_of(part("cores_lbl")), part("settings_frame"));
    EXPECT_LT(cores.right() + 50, part("settings_frame").width());
    // Drop-downs are as wide as their character counts.
    const int avg = shown.widgets.cs_combo->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    // Only lower bounds, because a drop-down adds its frame and arrow to the room for its
    // characters. The last comparison makes sure that the smaller count really gives the narrower
    // box.
    EXPECT_GE(shown.widgets.cs_combo->width(), 18 * avg);
    EXPECT_GE(shown.widgets.bit_combo->width(), 8 * avg);
    EXPECT_LT(shown.widgets.bit_combo->width(), shown.widgets.cs_combo->width());
}

// The frame keeps its space while hidden, so showing it must not move its neighbours. The test
// measures the places first, then shows the frame and expects the same box and the same position
// of cores_lbl.
TEST_F(MainWindowLayout, HiddenQualityFrameKeepsItsPlaceRightAfterTheBitDepth) {
    QWidget& quality = part("quality_frame");
    EXPECT_TRUE(quality.isHidden());
    EXPECT_TRUE(quality.sizePolicy().retainSizeWhenHidden());
    const QWidget& settings = part("settings_frame");
    const QRect hidden_box = rect_in(*margin_box_of(quality), settings);
    const QRect bit_box = rect_in(*margin_box_of(part("bit_combo")), settings);
    const int cores_x = rect_in(part("cores_lbl"), settings).x();
    // QRect::right() is the last column inside the rectangle, so the first one after it is right()
    // + 1. The same correction appears wherever the tests below compute a gap.
    EXPECT_EQ(hidden_box.left(), bit_box.right() + 1);
    EXPECT_EQ(hidden_box.top(), bit_box.top());

    quality.show();
    shown.settle();
    EXPECT_TRUE(quality.isVisible());
    // The margin box starts right after the bit depth box; the frame itself starts 10 pixels
    // later, which is its left margin in the grid.
    EXPECT_EQ(rect_in(quality, settings).left(), bit_box.right() + 1 + 10);
    EXPECT_EQ(rect_in(part("cores_lbl"), settings).x(), cores_x);
    EXPECT_EQ(rect_in(*margin_box_of(quality), settings), hidden_box);
    // The label fits "100%" at its width.
    auto* label = shown.widgets.quality_lbl;
    // Changes the setting instead of the label, so the path from the setting to the shown text is
    // checked too. The new text is one character longer than the starting "95%".
    shown.model.settings.quality_var.set(100);
    shown.settle();
    EXPECT_EQ(label->text(), QStringLiteral("100%"));
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
}

// Follows the window from top to bottom, each row measured from the one above. The bar covers y 0
// to 39 and the line y 40, so the preview row starts at 41 plus its margin of 15, which is 56.
TEST_F(MainWindowLayout, RowsStackTopToBottomUnderAFortyPixelTopBar) {
    const QRect top = rect_of("top_bar");
    const QRect line = rect_of("separator");
    const QRect preview = rect_of("preview_frame");
    const QRect settings = rect_of("settings_frame");
    const QRect actions = rect_of("btns_frame");
    const QRect status = rect_of("status_lbl");
    const int width = shown.window->width();
    EXPECT_EQ(top, QRect(0, 0, width, 40));
    EXPECT_EQ(line, QRect(0, 40, width, 1));
    // The height is compared with itself and so left open; this row takes up the spare height of
    // the window.
    EXPECT_EQ(preview, QRect(15, 41 + 15, width - 30, preview.height()));
    EXPECT_EQ(margins_of(*margin_box_of(part("preview_frame"))), margins_xy(15, 15));
    EXPECT_EQ(settings.left(), 15);
    // A margin of 15 on the right ends the frame at width - 16, because the last column of the
    // window is width - 1.
    EXPECT_EQ(settings.right(), width - 16);
    EXPECT_EQ(settings.top(), preview.bottom() + 1 + 15);
    EXPECT_EQ(actions.left(), 15);
    EXPECT_EQ(actions.width(), width - 30);
    EXPECT_EQ(actions.top(), settings.bottom() + 1 + 15);
    EXPECT_EQ(status.top(), actions.bottom() + 1 + 15);
    EXPECT_EQ(status.bottom(), shown.window->height() - 1 - 10);
    // Halving an odd width rounds, so the centre may be off by one pixel.
    EXPECT_NEAR(status.center().x(), width / 2, 1);
    EXPECT_LT(status.width(), width / 2);  // at its natural width
}

TEST_F(MainWindowLayout, TopBarHoldsTitleOnTheLeftAndTheTwoButtonsAtTheRightEdge) {
    const QRect bar = rect_of("top_bar");
    const QRect title = rect_of("title_lbl");
    const QRect language = rect_of("lang_btn");
    const QRect contacts = rect_of("contacts_btn");
    EXPECT_EQ(title.left(), 15);
    EXPECT_EQ(contacts.right(), bar.right() - 10);
    // Fifteen empty pixels lie between the two buttons, written as 10 and 5. With contacts
    // starting at x 100, language ends at 84 and columns 85 to 99 stay free.
    EXPECT_EQ(language.right(), contacts.left() - 1 - 10 - 5);
    for (const QRect& r : {title, language, contacts}) {
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.bottom(), 39);
    }
}

TEST_F(MainWindowLayout, ImageGroupsShareTheRowAndHoldPanelAndLoadButton) {
    const QRect reference = rect_of("lf");
    const QRect target = rect_of("rt");
    EXPECT_EQ(reference.left(), 15);
    EXPECT_EQ(target.left() - reference.right() - 1, 20);
    EXPECT_EQ(target.right(), shown.window->width() - 16);
    EXPECT_EQ(reference.top(), 41 + 15);
    // An odd remaining width cannot be halved evenly, so one group may be a pixel wider.
    EXPECT_NEAR(reference.width(), target.width(), 1);
    struct Case {
        const char* panel;
        const char* caption;
        const char* profile;
        const char* button;
        const char* group;
    };
    // Both groups are built alike, so one set of checks serves for both, with positions taken
    // relative to the group.
    for (const Case c : {Case{"src_panel", "src_caption", "src_profile", "btn_load_src", "lf"},
                         Case{"tgt_panel", "tgt_caption", "tgt_profile", "btn_load_tgt", "rt"}}) {
        SCOPED_TRACE(c.group);
        QWidget& group = part(c.group);
        const QRect panel = rect_in(part(c.panel), group);
        const QRect caption = rect_in(part(c.caption), group);
        const QRect profile = rect_in(part(c.profile), group);
        const QRect button = rect_in(part(c.button), group);
        EXPECT_EQ(margins_of(*margin_box_of(part(c.panel))), margins_lrtb(10, 10, 10, 4));
        EXPECT_EQ(margins_of(*margin_box_of(part(c.caption))), margins_lrtb(10, 10, 0, 2));
        EXPECT_EQ(margins_of(*margin_box_of(part(c.profile))), margins_lrtb(10, 10, 0, 6));
        EXPECT_EQ(margins_of(*margin_box_of(part(c.button))), margins_lrtb(10, 10, 0, 10));
        EXPECT_EQ(panel.left(), button.left());
        EXPECT_EQ(panel.width(), button.width());  // the button is stretched
        EXPECT_EQ(caption.width(), panel.width());
        EXPECT_EQ(profile.width(), panel.width());
        // Each gap is the lower margin of the upper widget, as the widget below has an upper
        // margin of 0: 4 under the panel, 2 under the caption, 6 under the profile line.
        EXPECT_EQ(caption.top(), panel.bottom() + 1 + 4);
        EXPECT_EQ(profile.top(), caption.bottom() + 1 + 2);
        EXPECT_EQ(button.top(), profile.bottom() + 1 + 6);
        EXPECT_GT(panel.height(), 300);
        // Nothing is loaded yet, so the panel must hold no picture.
        EXPECT_TRUE(qobject_cast<QLabel*>(&part(c.panel))->pixmap().isNull());
    }
}

// The first two buttons divide the width that is left over, while the four on the right stay at
// their size hint. Reading the hints at run time keeps the test independent of the width of the
// texts in the font in use.
TEST_F(MainWindowLayout, ActionButtonsShareTheLeftAndSitAtTheirWidthOnTheRight) {
    const QRect process = rect_of("proc_btn");
    const QRect save = rect_of("save_btn");
    const QRect load_look = rect_of("load_look_btn");
    const QRect save_look = rect_of("save_look_btn");
    const QRect clear = rect_of("clear_btn");
    const QRect reset = rect_of("reset_btn");
    EXPECT_EQ(process.left(), 15);
    EXPECT_EQ(save.left(), process.right() + 1 + 10);
    EXPECT_NEAR(process.width(), save.width(), 1);
    EXPECT_EQ(load_look.left(), save.right() + 1);
    EXPECT_EQ(save_look.left(), load_look.right() + 1 + 5);
    EXPECT_EQ(clear.left(), save_look.right() + 1 + 5);
    EXPECT_EQ(load_look.width(), part("load_look_btn").sizeHint().width());
    EXPECT_EQ(save_look.width(), part("save_look_btn").sizeHint().width());
    EXPECT_EQ(reset.left(), clear.right() + 1 + 5);
    EXPECT_EQ(reset.right(), shown.window->width() - 16);
    EXPECT_EQ(clear.width(), part("clear_btn").sizeHint().width());
    EXPECT_EQ(reset.width(), part("reset_btn").sizeHint().width());
}

// At the least size the window takes, in either language, every text shows whole:
// each label, button, check box and drop-down has at least the width it asks for.
TEST_F(MainWindowLayout, AtItsMinimumSizeNoTextIsCutInEitherLanguage) {
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        // Switches only if needed, so the loop does not depend on the language the window starts
        // in.
        if (shown.model.language.code() != language) shown.app->_toggle_language();
        // Qt does not let a window shrink below its minimum size, so asking for one pixel gives
        // exactly that minimum; the assertion below confirms it before anything is measured.
        shown.window->resize(1, 1);
        shown.settle();
        ASSERT_EQ(shown.window->size(), shown.window->minimumSize());
        int checked = 0;
        for (QWidget* w : shown.window->findChildren<QWidget*>()) {
            // ElidedLabel and ImagePanel also pass the cast to QLabel, so they have to be excluded
            // by name; the width rule is not applied to them.
            const bool text = (qobject_cast<QLabel*>(w) && !qobject_cast<ElidedLabel*>(w) &&
                               !qobject_cast<ImagePanel*>(w)) ||
                              qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w);
            // Widgets hidden inside the window, such as those in a hidden quality frame, are
            // passed over.
            if (!text || !w->isVisibleTo(shown.window.get())) continue;
            ++checked;
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString();
        }
        // Guards against a loop that matches too few widgets and would then pass without having
        // checked much.
        EXPECT_GT(checked, 20);
        // Nothing of the window lies outside it.
        for (const char* row : {"top_bar", "preview_frame", "settings_frame", "btns_frame"}) {
            EXPECT_TRUE(shown.window->rect().contains(rect_of(row))) << row;
        }
    }
}

// Of 200 extra pixels in width each group gets 100, give or take one for rounding. The 150 extra
// in height go to the preview row alone; top bar and settings keep their height.
TEST_F(MainWindowLayout, EnlargingGivesHeightToThePreviewRowAndWidthEquallyToTheGroups) {
    const QRect preview = rect_of("preview_frame");
    const QRect settings = rect_of("settings_frame");
    const int reference = rect_of("lf").width();
    const int target = rect_of("rt").width();
    shown.window->resize(shown.window->width() + 200, shown.window->height() + 150);
    shown.settle();
    EXPECT_EQ(rect_of("top_bar").height(), 40);
    EXPECT_EQ(rect_of("preview_frame").height(), preview.height() + 150);
    EXPECT_EQ(rect_of("settings_frame").height(), settings.height());
    EXPECT_NEAR(rect_of("lf").width(), reference + 100, 1);
    EXPECT_NEAR(rect_of("rt").width(), target + 100, 1);
}

}  // namespace
}  // namespace lumarix
