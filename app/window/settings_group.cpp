/*
 * Builds the framed group of setting controls and binds them to the application's settings. Small
 * helpers make the styled labels, drop-downs and sliders; the main function places them in a grid
 * by row and column and stores the ones that other code needs in the shared widget record. The
 * column numbers are common to all three rows, so moving a control means checking what the other
 * rows hold in that column.
 */
#include <cmath>
#include <string>

#include <QHBoxLayout>

#include "app/toolkit/bindings.hpp"
#include "app/toolkit/fonts.hpp"
#include "app/toolkit/margin_box.hpp"
#include "app/toolkit/plain_style.hpp"
#include "app/toolkit/settings_grid.hpp"
#include "app/window/layout_parts.hpp"
#include "app/window/setting_choices.hpp"
#include "app/window/theme.hpp"
#include "matching/match_params.hpp"

namespace lumarix {

namespace {

constexpr int kStrengthSliderLength = 150;
constexpr int kQualitySliderLength = 120;

// The label is made without a parent, so the caller has to place it in a layout.
QLabel* setting_label(const QString& text, const char* name, const QFont& font) {
    auto* label = new QLabel(text);
    paint_plain(*label, name, palette::bg_panel, palette::setting_label);
    label->setFont(font);
    return label;
}

// A value label `chars` characters of its font wide, centred, in `colour`.
QLabel* value_label(const char* name, QLatin1String colour, int chars) {
    auto* label = new QLabel;
    paint_plain(*label, name, palette::bg_panel, colour);
    label->setFont(ui_font(10, true));
    label->setAlignment(Qt::AlignCenter);
    // Measured in the label's own font, so the font has to be set before this line. The minimum
    // width keeps the neighbouring cells from shifting as the number gains or loses a digit.
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))));
    return label;
}

// T is deduced from the setting, so one helper serves settings of different value types. The
// entries are put in before the binding, which therefore meets a filled list.
template <typename T>
ChoiceBox* choice(const char* name, int width_chars, const QList<Choice>& choices,
                  Observable<T>& setting) {
    auto* box = new ChoiceBox(width_chars);
    box->setObjectName(name);
    box->setFont(ui_font(10));
    box->set_choices(choices);
    bind_choice(*box, setting);
    return box;
}

// The length is a minimum, not a fixed width. The slider is not yet tied to a setting; each caller
// binds it.
ValueSlider* slider(const char* name, double from, double to, int length) {
    auto* s = new ValueSlider(from, to);
    s->setObjectName(name);
    s->setMinimumWidth(length);
    return s;
}

// The colour applies to the number alone; the caption keeps the common label colour.
struct Strength {
    QString caption;
    const char* name;  // names its caption, slider and value label
    double maximum;
    QLatin1String value_colour;
};

// A strength's caption, slider and one-decimal value label in three cells of the
// first row, from `column` on.
void place_strength(SettingsGrid& grid, int column, const Strength& strength,
                    DoubleSetting& setting, ValueSlider*& slider_out, QLabel*& value_out) {
    // The name is a stem: "grain" gives grain_caption_lbl, grain_slider and grain_lbl. Each joined
    // string is a temporary that lives until the end of its statement, so a helper that takes its
    // pointer must not keep it.
    const std::string name = strength.name;
    grid.place(setting_label(strength.caption, (name + "_caption_lbl").c_str(), ui_font(10, true)),
               {0, column}, margins_xy(20, 8), Qt::AlignLeft);
    slider_out = slider((name + "_slider").c_str(), 0.0, strength.maximum, kStrengthSliderLength);
    bind_slider(*slider_out, setting);
    grid.place(slider_out, {0, column + 1}, margins_xy(5, 8), {});
    value_out = value_label((name + "_lbl").c_str(), strength.value_colour, 4);
    bind_label(*value_out, setting, one_decimal);
    grid.place(value_out, {0, column + 2}, margins_xy(5, 8), Qt::AlignHCenter);
}

// The caption, slider and number share one frame so that a single call can show or hide all three.
QFrame* build_quality_frame(const TextLookup& t, AppSettings& settings,
                            MainWindowWidgets& widgets) {
    auto* frame = new QFrame;
    paint_plain(*frame, "quality_frame", palette::bg_panel);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QLabel* caption = setting_label(t("jpeg_quality"), "jpeg_quality_lbl", ui_font(10));
    // The helper has already painted the caption in the common label colour; this second call
    // gives it the colour of the quality value.
    paint_plain(*caption, "jpeg_quality_lbl", palette::bg_panel, palette::quality);
    row->addWidget(new MarginBox(caption, margins_xy(5, 0)), 0, Qt::AlignVCenter);

    // The range starts at 10, so no lower quality can be picked with the slider.
    widgets.quality_scale = slider("quality_scale", 10.0, 100.0, kQualitySliderLength);
    bind_slider(*widgets.quality_scale, settings.quality_var);
    row->addWidget(new MarginBox(widgets.quality_scale, margins_xy(5, 0)), 0, Qt::AlignVCenter);

    widgets.quality_lbl = value_label("quality_lbl", palette::quality, 4);
    bind_label(*widgets.quality_lbl, settings.quality_var, whole_percent);
    row->addWidget(widgets.quality_lbl, 0, Qt::AlignVCenter);
    return frame;
}

}  // namespace

FramedGroup* build_settings_group(const TextLookup& t, AppSettings& settings,
                                  MainWindowWidgets& widgets) {
    auto* group = new FramedGroup(t("settings"));
    group->setObjectName(part_name::settings_group);
    // The grid keeps its natural width at the top left; spare width stays empty.
    auto* outer = new QHBoxLayout(group);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* grid = new SettingsGrid;
    outer->addLayout(grid, 0);
    // The stretch is the only item with a factor above 0, so it takes up the spare width.
    outer->addStretch(1);

    const Qt::Alignment left = Qt::AlignLeft;
    // Despite its name, this margin also serves the cells in columns 10 and 11.
    const QMargins first_column = margins_xy(15, 8);
    const QMargins caption = margins_xy(20, 8);
    const QMargins control = margins_xy(5, 8);

    // Row 0: profile, grain, structure.
    grid->place(setting_label(t("profile"), "profile_lbl", ui_font(10)), {0, 0}, first_column,
                left);
    widgets.cs_combo = choice("cs_combo", 18, profile_choices(t), settings.cs_var);
    grid->place(widgets.cs_combo, {0, 1}, control, left);

    // Each strength fills three cells: grain takes columns 2 to 4 and structure 5 to 7. Row 2
    // lines up its own strength slider under the structure's.
    place_strength(*grid, 2, {t("grain"), "grain", kMaxGrainStrength, palette::accent},
                   settings.grain_var, widgets.grain_slider, widgets.grain_lbl);
    place_strength(*grid, 5,
                   {t("structure"), "structure", kMaxStructureStrength, palette::structure_value},
                   settings.structure_var, widgets.structure_slider, widgets.structure_lbl);

    // Row 1: format, bit depth, JPEG quality (hidden in its place), processor count.
    grid->place(setting_label(t("format"), "format_lbl", ui_font(10)), {1, 0}, first_column, left);
    widgets.format_combo = choice("format_combo", 18, format_choices(t), settings.format_var);
    grid->place(widgets.format_combo, {1, 1}, control, left);

    grid->place(setting_label(t("bitdepth"), "bitdepth_lbl", ui_font(10)), {1, 2}, caption, left);
    // The entries come from PNG's record and not from the format setting. They are a starting
    // list; a change of format is not followed here.
    widgets.bit_combo = choice(
        "bit_combo", 8, bit_depth_choices(format_record_of(FileType::PNG), t), settings.bit_var);
    grid->place(widgets.bit_combo, {1, 3}, control, left);

    widgets.quality_frame = build_quality_frame(t, settings, widgets);
    // The frame spans columns 4 to 6 of its row, so its three parts do not have to fit the widths
    // of single columns.
    grid->place(widgets.quality_frame, {1, 4, 1, 3}, margins_xy(10, 8), left);
    // Hidden at first whatever the format setting holds; it has to be shown explicitly through
    // widgets.quality_frame.
    widgets.quality_frame->hide();

    // Beside the processor count, in a column of its own: every other cell stays as it is.
    widgets.tileable_check = new QCheckBox(t("tileable"));
    widgets.tileable_check->setObjectName(QStringLiteral("tileable_check"));
    widgets.tileable_check->setFont(ui_font(10));
    // The colours fill %1 to %5 in the order of the argument list, so reordering the list
    // recolours the control. The accent, %5, serves both the hover border and the checked state,
    // which shows as a filled square because the rules give the indicator no tick image.
    widgets.tileable_check->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; background-color: %2; spacing: 6px; }"
                       " QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid %3;"
                       " background-color: %4; }"
                       " QCheckBox::indicator:hover { border-color: %5; }"
                       " QCheckBox::indicator:checked { background-color: %5; border-color: %5; }")
            .arg(palette::setting_label, palette::bg_panel, palette::text_muted, palette::bg_card,
                 palette::accent));
    bind_check(*widgets.tileable_check, settings.tileable_var);
    grid->place(widgets.tileable_check, {1, 11}, first_column, left);

    // Row 2: how the match is made, under the columns above: the method, the
    // channels moved, the strength as a percentage, and colours out of gamut.
    grid->place(setting_label(t("method"), "method_lbl", ui_font(10)), {2, 0}, first_column, left);
    widgets.method_combo = choice("method_combo", 18, method_choices(t), settings.method_var);
    grid->place(widgets.method_combo, {2, 1}, control, left);
    // The channels need no value label, so column 4 stays empty in this row and the strength
    // starts at column 5.
    grid->place(setting_label(t("channels"), "channels_lbl", ui_font(10)), {2, 2}, caption, left);
    widgets.channels_combo =
        choice("channels_combo", 14, channels_choices(t), settings.channels_var);
    grid->place(widgets.channels_combo, {2, 3}, control, left);
    grid->place(setting_label(t("strength"), "strength_caption_lbl", ui_font(10, true)), {2, 5},
                caption, left);
    widgets.strength_slider = slider("strength_slider", 0.0, 100.0, kStrengthSliderLength);
    bind_slider(*widgets.strength_slider, settings.strength_var);
    grid->place(widgets.strength_slider, {2, 6}, control, {});
    widgets.strength_lbl = value_label("strength_lbl", palette::accent, 5);  // "100%"
    // The percentage is a double and is rounded for display: 79.6 shows as 80, where a plain cast
    // would give 79. Only the text is rounded; the setting keeps its value.
    bind_label(*widgets.strength_lbl, settings.strength_var, [](double percent) {
        return whole_percent(static_cast<int>(std::lround(percent)));
    });
    grid->place(widgets.strength_lbl, {2, 7}, control, Qt::AlignHCenter);
    // No cell of this group lies in columns 8 and 9. The caption is aligned right so that it sits
    // against its drop-down in column 11.
    grid->place(setting_label(t("gamut"), "gamut_lbl", ui_font(10)), {2, 10}, first_column,
                Qt::AlignRight);
    widgets.gamut_combo = choice("gamut_combo", 10, gamut_choices(t), settings.gamut_var);
    grid->place(widgets.gamut_combo, {2, 11}, first_column, left);

    // This label is not stored in the widget record, so its object name is what identifies it to
    // other code. It sits in row 1 although it is placed last: the cell, not the order of the
    // calls, decides the position.
    auto* cores = new QLabel(t("cores"));
    paint_plain(*cores, part_name::cores_label, palette::bg_panel, palette::text_muted);
    cores->setFont(ui_font(9));
    grid->place(cores, {1, 10}, first_column, Qt::AlignRight);
    return group;
}

}  // namespace lumarix
