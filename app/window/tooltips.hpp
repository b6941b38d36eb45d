#pragma once
// The tooltips of the main window that depend on its state: the keys of a
// shortcut, and what a save writes now.

#include <QKeySequence>
#include <QString>

#include "app/session/image_session.hpp"
#include "app/texts/language.hpp"

namespace lumarix {

// "Shortcut: Ctrl+S", in the language.
QString shortcut_tip(const QKeySequence& keys, const Language& language);

// Which image a save writes now and how it was made: the full-resolution result
// with its settings (a later preview does not replace it), or the preview with
// its size; empty when there is neither.
QString save_tip(const ImageSession& images, const Language& language);

}  // namespace lumarix
