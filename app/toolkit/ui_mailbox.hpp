#pragma once
// Hands callbacks from any thread to the interface thread's event loop.
//
// Each posted callback runs once on the thread that made the mailbox, in the
// order of posting, as soon as the event loop gets to it. Callbacks not yet run
// when the mailbox is destroyed are dropped, so a callback can never reach an
// owner that is gone: whoever owns the mailbox must see to it that no thread
// posts once destruction has begun (join the posting threads first).

#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

namespace lumarix {

class UiMailbox : public QObject {
    Q_OBJECT

  public:
    UiMailbox() = default;
    ~UiMailbox() override;

    // Safe from any thread while the mailbox exists.
    void post(std::function<void()> callback);

  private slots:
    void deliver_one();

  private:
    // The callbacks travel under a lock of our own, so that whatever they carry
    // is handed from the posting thread to this one by a lock both take.
    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
};

}  // namespace lumarix
