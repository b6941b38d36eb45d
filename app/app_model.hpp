#pragma once
// What the main window shows and works on, apart from its widgets: the language,
// the images and results, the settings and the status line. It is made before
// the window's controller and outlives it; the controller binds the controls to
// it and keeps it up to date, and anyone holding it may read it or write it as
// the controls would.

#include "app/session/app_settings.hpp"
#include "app/session/image_session.hpp"
#include "app/texts/language.hpp"
#include "app/texts/status_line.hpp"

namespace lumarix {

struct AppModel {
    Language language;
    ImageSession images;
    AppSettings settings;
    StatusLine status;
};

}  // namespace lumarix
