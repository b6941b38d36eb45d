/*
 * Opens the contacts window; its text callback captures this App, which must still exist whenever
 * the window calls it.
 */
#include <string_view>

#include "app/app.hpp"
#include "app/contacts_window.hpp"

namespace lumarix {

void App::_show_contacts() {
    contacts_window.hold(new ContactsWindow(
        root, [this](std::string_view key) { return _t(key); }, *services.clipboard,
        *services.dialogs));
}

}  // namespace lumarix
