/*
 * Maps doubles to integer slider positions, counted from the low end of the range.
 */
#include "app/toolkit/value_slider.hpp"

#include <algorithm>
#include <cmath>

namespace lumarix {

ValueSlider::ValueSlider(double from, double to, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), from_(from), to_(to) {
    // A range of 0.5 to 2.0 gives 1500 steps, a single step of 15 and a page step of 150.
    const int steps = static_cast<int>(std::lround((to - from) * kStepsPerUnit));
    setRange(0, steps);
    setSingleStep(std::max(1, steps / 100));
    setPageStep(std::max(1, steps / 10));
    setTracking(true);
    connect(this, &QSlider::valueChanged, this, [this](int) {
        if (!moving_from_code_) emit userMoved(position_value());
    });
}

double ValueSlider::position_value() const {
    return from_ + static_cast<double>(value()) / kStepsPerUnit;
}

void ValueSlider::show_value(double value) {
    const double clamped = std::clamp(value, from_, to_);
    const int position = static_cast<int>(std::lround((clamped - from_) * kStepsPerUnit));
    // setValue emits valueChanged before it returns, so the flag must be up around it to keep the
    // constructor's handler silent.
    moving_from_code_ = true;
    setValue(position);
    moving_from_code_ = false;
}

}  // namespace lumarix
