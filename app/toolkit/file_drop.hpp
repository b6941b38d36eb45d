#pragma once
// Taking one file dropped on a widget.
//
// Every drag is let in, so that a drop the widget cannot use still reaches it
// and can be refused with a reason; only a drag of one local file makes the
// widget show that it will take it.

#include <functional>
#include <variant>

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

namespace lumarix {

struct DroppedFile {
    QString path;
};
enum class DropRefusal { several_files, not_a_local_file };
using DropContent = std::variant<DroppedFile, DropRefusal>;

// What a drag carries, seen as a drop of one local file.
DropContent classify_drop(const QMimeData& data);

class FileDropTarget : public QObject {
  public:
    // `hover(true)` while a drag of one local file is over `widget`, `hover(false)`
    // when it leaves or drops; `dropped` with whatever is dropped.
    FileDropTarget(QWidget& widget, std::function<void(bool)> hover,
                   std::function<void(const DropContent&)> dropped);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& widget_;
    std::function<void(bool)> hover_;
    std::function<void(const DropContent&)> dropped_;
};

}  // namespace lumarix
