#pragma once
// The texts of the desktop conveniences (dropping files, holding to compare,
// keyboard shortcuts), in English and Russian, kept apart from the interface's
// main text table.

#include "app/texts/texts.hpp"

namespace lumarix {

extern const LanguageTable HINTS;

}  // namespace lumarix
