/*
 * Watches a widget's drag events through an event filter and turns them into the hover and dropped
 * callbacks. The payload is classified twice: on entry for the hover mark, and on the drop for the
 * result passed on. The target is a child of the widget it watches and is destroyed with it.
 */
#include "app/toolkit/file_drop.hpp"

#include <utility>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace lumarix {

DropContent classify_drop(const QMimeData& data) {
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    // The count is tested before the kind: two web links give several_files, a single one
    // not_a_local_file.
    if (urls.size() > 1) return DropRefusal::several_files;
    if (urls.size() == 1 && urls.front().isLocalFile() && !urls.front().toLocalFile().isEmpty()) {
        return DroppedFile{urls.front().toLocalFile()};
    }
    return DropRefusal::not_a_local_file;
}

FileDropTarget::FileDropTarget(QWidget& widget, std::function<void(bool)> hover,
                               std::function<void(const DropContent&)> dropped)
    : QObject(&widget), widget_(widget), hover_(std::move(hover)), dropped_(std::move(dropped)) {
    widget_.setAcceptDrops(true);
    widget_.installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &widget_) return false;
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            hover_(std::holds_alternative<DroppedFile>(classify_drop(*drag->mimeData())));
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragMove:
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            hover_(false);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Qt sends no DragLeave after a drop, so the hover mark is ended here, before dropped_
            // runs.
            hover_(false);
            drop->acceptProposedAction();
            dropped_(classify_drop(*drop->mimeData()));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace lumarix
