#pragma once
// A horizontal slider over a continuous range of doubles. It reports only the
// user's movements (mouse, wheel, keyboard); moving it from code is silent.

#include <QSlider>

namespace lumarix {

class ValueSlider : public QSlider {
    Q_OBJECT

  public:
    ValueSlider(double from, double to, QWidget* parent = nullptr);

    // The value under the handle.
    double position_value() const;
    // Moves the handle to `value` (clamped to the range) without reporting it.
    void show_value(double value);

  signals:
    void userMoved(double value);

  private:
    // Positions per unit of value: fine enough to count as continuous.
    static constexpr int kStepsPerUnit = 1000;

    double from_;
    double to_;
    bool moving_from_code_ = false;
};

}  // namespace lumarix
