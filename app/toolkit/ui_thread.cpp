/*
 * Queues the callback on the application object, so even a call from the interface thread returns
 * before it runs.
 */
#include "app/toolkit/ui_thread.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace lumarix {

void post_to_ui_thread(std::function<void()> callback) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(callback),
                              Qt::QueuedConnection);
}

}  // namespace lumarix
