// User input that arrives while the interface thread is busy with a preview or
// with starting a full run waits until that work is done: it never runs in the
// middle of it.
#include <gtest/gtest.h>

#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "support/test_images.hpp"
#include "tests/app/workflow.hpp"

namespace lumarix {
namespace {

using testing::en;
using testing::process_events_until;
using testing::Runs;
using testing::Workflow;

// Queues a click on `button` as the window system would, to be handled by the
// event loop whenever it next runs.
void queue_click(QWidget& button) {
    const QPointF middle(button.width() / 2.0, button.height() / 2.0);
    const QPointF global = button.mapToGlobal(middle);
    QCoreApplication::postEvent(
        &button, new QMouseEvent(QEvent::MouseButtonPress, middle, global, Qt::LeftButton,
                                 Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &button, new QMouseEvent(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton,
                                 Qt::NoButton, Qt::NoModifier));
}

// Records what the status line shows each time it is painted, and whether the
// whole text fitted in it then.
class PaintedTexts : public QObject {
  public:
    explicit PaintedTexts(QLabel& label) : label_(label) { label_.installEventFilter(this); }

    // Whether a text starting with `start` was painted, the first time it was, whole.
    bool showed_whole(const QString& start) const {
        for (const Painted& p : seen) {
            if (p.text.startsWith(start)) return p.whole;
        }
        return false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &label_ && event->type() == QEvent::Paint) {
            seen.push_back({label_.text(), label_.width() >= label_.sizeHint().width()});
        }
        return false;
    }

  private:
    struct Painted {
        QString text;
        bool whole;
    };
    QLabel& label_;
    std::vector<Painted> seen;
};

class Reentry : public ::testing::Test {
  protected:
    explicit Reentry(Runs runs = Runs::real) : flow(runs) {}

    void SetUp() override {
        ASSERT_TRUE(flow.load_both(test::veined_rgb(200, 300, 1), test::veined_rgb(400, 500, 2)));
        flow.shown->model.status.observe([this](const QString& text) {
            shown.push_back(text);
            if (!clicked && text.startsWith(click_when)) {
                clicked = true;
                queue_click(*flow.w().clear_btn);
            }
        });
    }

    QLabel& status_label() { return *flow.w().status_lbl; }

    void expect_everything_cleared() {
        EXPECT_EQ(flow.status().toStdString(), en("status_cleared").toStdString());
        EXPECT_EQ(status_label().text().toStdString(), en("status_cleared").toStdString());
        EXPECT_TRUE(flow.w().src_panel->pixmap().isNull());
        EXPECT_TRUE(flow.w().tgt_panel->pixmap().isNull());
        EXPECT_FALSE(flow.w().proc_btn->isEnabled());
        EXPECT_FALSE(flow.w().save_btn->isEnabled());
        for (const QString& text : shown) {
            EXPECT_FALSE(text.startsWith(QString::fromUtf8("\u274C"))) << text.toStdString();
        }
    }

    Workflow flow;
    QString click_when;  // the status text at which the click is queued
    bool clicked = false;
    std::vector<QString> shown;
};

class ReentryDuringARun : public Reentry {
  protected:
    ReentryDuringARun() : Reentry(Runs::gated) {}
};

TEST_F(Reentry, AClickQueuedAsAPreviewFallsDueWaitsForThePreview) {
    click_when = QString::fromUtf8("\u23F3 Preview");
    PaintedTexts painted(status_label());
    // Resetting schedules a preview, and its status is shorter than the preview's.
    QTest::mouseClick(flow.w().reset_btn, Qt::LeftButton);
    ASSERT_TRUE(flow.wait_for_preview());
    ASSERT_TRUE(clicked);
    process_events_until([&] { return flow.status() == en("status_cleared"); }, 50);

    // The preview ran whole, then the click cleared everything.
    expect_everything_cleared();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], en("status_reset"));
    EXPECT_TRUE(shown[1].startsWith(click_when));
    EXPECT_EQ(shown[2], en("status_preview_ready"));
    EXPECT_TRUE(flow.w().save_btn->toolTip().section(QLatin1Char('\n'), 1).isEmpty());
    // The preview's status was painted, whole, while the preview was made.
    EXPECT_TRUE(painted.showed_whole(click_when));
}

TEST_F(ReentryDuringARun, AClickQueuedAsARunStartsWaitsUntilItHasStarted) {
    click_when = QString::fromUtf8("\u23F3 Full processing");
    flow.load_reference(test::veined_rgb(100, 120, 3));  // a status shorter than the run's
    flow.shown->settle();
    PaintedTexts painted(status_label());
    flow.process();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(flow.gate.wait_for_started(1));
    process_events_until([&] { return flow.status() == en("status_cleared"); }, 50);
    // A run that was not asked to stop would wait here for ever: let it go on.
    if (!flow.gate.stopped(0)) flow.gate.release(0);
    ASSERT_TRUE(flow.wait_for_runs());

    // The run started on both images and was asked to stop by the clear.
    EXPECT_TRUE(flow.gate.stopped(0));
    EXPECT_TRUE(flow.dialogs->errors.empty());
    expect_everything_cleared();
    EXPECT_TRUE(painted.showed_whole(click_when));
}

}  // namespace
}  // namespace lumarix
