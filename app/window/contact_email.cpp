/*
 * Returns the address literal as a QString built at compile time.
 */
#include "app/window/contact_email.hpp"

#ifndef LUMARIX_CONTACT_EMAIL
#error "LUMARIX_CONTACT_EMAIL is set by the build"
#endif

namespace lumarix {

QString contact_email() {
    return QStringLiteral(LUMARIX_CONTACT_EMAIL);
}

}  // namespace lumarix
