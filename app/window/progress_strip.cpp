/*
 * Shows a running step by asking a caller's function for its progress on a timer and drawing the
 * answer on the bar. Showing a step stores the caller's two functions, reads the progress once and
 * starts the timer; ending it stops the timer and drops both. The timer runs on the widget's
 * thread, so the progress function must be able to read its count from there.
 */
#include "app/window/progress_strip.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QGuiApplication>
#include <QHBoxLayout>

#include "app/toolkit/plain_style.hpp"
#include "app/window/theme.hpp"

namespace lumarix {

namespace {
constexpr int kPollMilliseconds = 100;
constexpr int kBarSteps = 1000;
}  // namespace

ProgressStrip::ProgressStrip(QWidget* parent)
    : QWidget(parent),
      name_(new QLabel),
      bar_(new QProgressBar),
      cancel_(new ThemedButton(QString(), QStringLiteral("Danger"))) {
    setObjectName(QStringLiteral("progress_strip"));
    paint_plain(*name_, QStringLiteral("progress_name"), palette::bg_panel, palette::white);
    bar_->setObjectName(QStringLiteral("progress_bar"));
    cancel_->setObjectName(QStringLiteral("progress_cancel"));
    bar_->setTextVisible(false);
    bar_->setMinimumWidth(200);
    bar_->setFixedHeight(12);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(10);
    row->addWidget(name_);
    row->addWidget(bar_, 1);
    row->addWidget(cancel_);
    poll_.setInterval(kPollMilliseconds);
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
    // The handler calls a copy of the function, because end_step empties on_cancel_ and would
    // otherwise destroy the function while it is still running.
    QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
        // The step's end hides the strip; the call may end it at once.
        if (auto cancel = on_cancel_) cancel();
    });
    hide();
}

ProgressStrip::~ProgressStrip() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
}

void ProgressStrip::show_step(const QString& name, const QString& cancel_text,
                              std::function<void()> cancel, Fraction fraction) {
    name_->setText(name);
    cancel_->setText(cancel_text);
    on_cancel_ = std::move(cancel);
    fraction_ = std::move(fraction);
    // Qt stacks override cursors. A second step shown over the first must not push another, since
    // end_step restores only one.
    if (!shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    shown_ = true;
    poll();
    poll_.start();
    show();
}

void ProgressStrip::end_step() {
    poll_.stop();
    on_cancel_ = {};
    fraction_ = {};
    if (shown_) QGuiApplication::restoreOverrideCursor();
    shown_ = false;
    hide();
}

void ProgressStrip::poll() {
    const std::optional<double> done = fraction_ ? fraction_() : std::nullopt;
    if (!done) {
        bar_->setRange(0, 0);  // going on, how far not known
        return;
    }
    bar_->setRange(0, kBarSteps);
    // A fraction of 0.4567 becomes step 457 of 1000, and 1.2 is held at 1000.
    bar_->setValue(static_cast<int>(std::lround(std::clamp(*done, 0.0, 1.0) * kBarSteps)));
}

}  // namespace lumarix
