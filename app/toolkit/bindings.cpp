/*
 * Connects settings and controls: a binding copies the setting's current value into the control,
 * attaches an observer for later writes and, for sliders and check boxes, forwards the user's
 * edits to the setting. An edit therefore comes back through the observer to the control that made
 * it. Observers hold the control in a QPointer, so a control destroyed before its setting is
 * skipped. The edit handlers hold the setting by plain reference, so the setting must outlive the
 * control.
 */
#include "app/toolkit/bindings.hpp"

#include <cmath>

namespace lumarix {

void bind_slider(ValueSlider& slider, DoubleSetting& setting) {
    slider.show_value(setting.get());
    setting.observe([shown = QPointer<ValueSlider>(&slider)](double value) {
        if (shown) shown->show_value(value);
    });
    QObject::connect(&slider, &ValueSlider::userMoved, &slider,
                     [&setting](double value) { setting.set(value); });
}

void bind_slider(ValueSlider& slider, WholeNumberSetting& setting) {
    slider.show_value(setting.get());
    // With the slider at 57.9 the setting stores 57 and reports 57 back; trunc(57.9) equals it, so
    // the slider stays at 57.9. A write of 60 from elsewhere differs and moves it.
    setting.observe([shown = QPointer<ValueSlider>(&slider)](int value) {
        // Leave a fractional position alone while it has the written whole part.
        if (shown && static_cast<int>(std::trunc(shown->position_value())) != value) {
            shown->show_value(value);
        }
    });
    QObject::connect(&slider, &ValueSlider::userMoved, &slider,
                     [&setting](double value) { setting.set(value); });
}

void bind_check(QCheckBox& box, SwitchSetting& setting) {
    box.setChecked(setting.get());
    setting.observe([shown = QPointer<QCheckBox>(&box)](bool on) {
        if (shown) shown->setChecked(on);
    });
    QObject::connect(&box, &QCheckBox::clicked, &box, [&setting](bool on) { setting.set(on); });
}

void bind_label(QLabel& label, TextSetting& setting) {
    label.setText(setting.get());
    setting.observe([shown = QPointer<QLabel>(&label)](const QString& text) {
        if (shown) shown->setText(text);
    });
}

void bind_label(QLabel& label, DoubleSetting& setting, std::function<QString(double)> describe) {
    label.setText(describe(setting.get()));
    setting.observe([shown = QPointer<QLabel>(&label), describe](double value) {
        if (shown) shown->setText(describe(value));
    });
}

void bind_label(QLabel& label, WholeNumberSetting& setting, std::function<QString(int)> describe) {
    label.setText(describe(setting.get()));
    setting.observe([shown = QPointer<QLabel>(&label), describe](int value) {
        if (shown) shown->setText(describe(value));
    });
}

QString one_decimal(double value) {
    return QString::number(value, 'f', 1);
}

QString whole_percent(int value) {
    return QString::number(value) + QLatin1Char('%');
}

}  // namespace lumarix
