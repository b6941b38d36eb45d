#pragma once
// What the application remembers between sessions: the folder each of its file
// dialogs was last used in (the reference's, the target's and the save's) and
// where the main window was and how big. They are kept with QSettings in the
// user's standard configuration folder, as an INI file ("Lumarix/lumarix.ini");
// QSettings::setPath moves them elsewhere (the tests do).

#include <memory>

#include <QByteArray>
#include <QSettings>
#include <QString>

namespace lumarix {

enum class FilePlace { reference, target, save };

class RememberedPlaces {
  public:
    RememberedPlaces();

    // The folder of the file last loaded or saved there; empty when none was.
    QString folder(FilePlace place) const;
    // Remembers the folder of `path`.
    void remember_file(FilePlace place, const QString& path);
    // What QWidget::saveGeometry gave when the window last closed; empty when it never did.
    QByteArray window_geometry() const;
    void remember_window_geometry(const QByteArray& geometry);

  private:
    std::unique_ptr<QSettings> store_;
};

}  // namespace lumarix
