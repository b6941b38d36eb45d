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

// What a save writes now: the full-resolution result of the images held and the
// settings shown (`shown`), its size and those settings, and whether it is held
// already or made first; empty until both images are loaded.
QString save_tip(const ImageSession& images, const MatchParams& shown, const Language& language);

}  // namespace lumarix
