#pragma once
// The contact e-mail address that the contacts window shows and copies. It is a
// build setting (the LUMARIX_CONTACT_EMAIL cache variable), compiled in here.

#include <QString>

namespace lumarix {

QString contact_email();

}  // namespace lumarix
