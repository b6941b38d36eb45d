#pragma once
// Ties controls to settings. A bound control shows every write of its setting;
// the user's edits in the control are written to the setting. Moving a control
// from code never counts as the user's edit.

#include <functional>

#include <QCheckBox>
#include <QLabel>

#include "app/toolkit/choice_box.hpp"
#include "app/toolkit/observable.hpp"
#include "app/toolkit/value_slider.hpp"

namespace lumarix {

void bind_slider(ValueSlider& slider, DoubleSetting& setting);
// The setting takes the whole part of the slider's position.
void bind_slider(ValueSlider& slider, WholeNumberSetting& setting);
void bind_choice(ChoiceBox& box, TextSetting& setting);
// The box shows the setting; a click of the user's writes it (setChecked from code does not).
void bind_check(QCheckBox& box, SwitchSetting& setting);

// `label` shows the setting's value as `describe` writes it, now and after every write.
void bind_label(QLabel& label, TextSetting& setting);
void bind_label(QLabel& label, DoubleSetting& setting, std::function<QString(double)> describe);
void bind_label(QLabel& label, WholeNumberSetting& setting, std::function<QString(int)> describe);

// A strength written with exactly one decimal, rounded: 3.66 gives "3.7".
QString one_decimal(double value);
// A percentage as a whole number: 57 gives "57%".
QString whole_percent(int value);

}  // namespace lumarix
