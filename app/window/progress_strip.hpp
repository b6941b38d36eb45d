#pragma once
// The strip in the top bar that shows a step running in the background: its
// name, a bar and a Cancel button. The bar follows a fraction read every tenth
// of a second (counted by whoever does the work, on any thread); without one,
// or before it is known, the bar only shows that something is going on. While
// the strip is shown the pointer is the busy one, which still lets every control
// be used. Hidden, it takes no room.

#include <functional>
#include <optional>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include "app/toolkit/themed_button.hpp"

namespace lumarix {

class ProgressStrip : public QWidget {
    Q_OBJECT

  public:
    // How far a step has got, 0 to 1; nothing while that is not known.
    using Fraction = std::function<std::optional<double>()>;

    explicit ProgressStrip(QWidget* parent = nullptr);
    ~ProgressStrip() override;

    // Shows the step named `name`; Cancel calls `cancel`.
    void show_step(const QString& name, const QString& cancel_text, std::function<void()> cancel,
                   Fraction fraction);
    // Hides the strip.
    void end_step();
    bool step_shown() const { return shown_; }
    // What the bar of the step shown follows; empty when nothing is shown.
    const Fraction& fraction() const { return fraction_; }

  private:
    void poll();

    QLabel* name_;
    QProgressBar* bar_;
    ThemedButton* cancel_;
    QTimer poll_;
    std::function<void()> on_cancel_;
    Fraction fraction_;
    bool shown_ = false;
};

}  // namespace lumarix
