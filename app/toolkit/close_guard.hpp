#pragma once
// Lets a window close only when its owner says so: a close the owner refuses
// (it may ask the user, or finish work first and close the window itself later)
// leaves the window open.

#include <functional>

#include <QObject>
#include <QWidget>

namespace lumarix {

class CloseGuard : public QObject {
    Q_OBJECT

  public:
    // `may_close` is asked at each attempt to close `window`; the guard is its child.
    CloseGuard(QWidget& window, std::function<bool()> may_close);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& window_;
    std::function<bool()> may_close_;
};

}  // namespace lumarix
