#pragma once
// Ties controls to settings. A bound control shows every write of its setting;
// the user's edits in the control are written to the setting. Moving a control
// from code never counts as the user's edit.

#include <functional>
#include <type_traits>

#include <QPointer>
#include <QVariant>

#include <QCheckBox>
#include <QLabel>

#include "app/toolkit/choice_box.hpp"
#include "app/toolkit/observable.hpp"
#include "app/toolkit/value_slider.hpp"

namespace lumarix {

void bind_slider(ValueSlider& slider, DoubleSetting& setting);
// The setting takes the whole part of the slider's position.
void bind_slider(ValueSlider& slider, WholeNumberSetting& setting);
// The box shows the entry of the setting's value; a pick of the user's writes its value.
// Enumerations travel in the entries' data as their numbers.
template <typename T>
void bind_choice(ChoiceBox& box, Observable<T>& setting);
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

// The data of a drop-down entry standing for `value`, and back.
template <typename T>
QVariant choice_value(T value) {
    if constexpr (std::is_enum_v<T>) {
        return QVariant(static_cast<int>(value));
    } else {
        return QVariant::fromValue(value);
    }
}
template <typename T>
T from_choice_value(const QVariant& value) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(value.toInt());
    } else {
        return value.value<T>();
    }
}

template <typename T>
void bind_choice(ChoiceBox& box, Observable<T>& setting) {
    box.show_value(choice_value(setting.get()));
    setting.observe([shown = QPointer<ChoiceBox>(&box)](const T& value) {
        if (shown) shown->show_value(choice_value(value));
    });
    QObject::connect(&box, &ChoiceBox::chosen, &box, [&setting](const QVariant& value) {
        setting.set(from_choice_value<T>(value));
    });
}

}  // namespace lumarix
