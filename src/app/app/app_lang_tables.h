// The text tables of the windows, for the checks that every text exists in both
// languages and can be drawn with the program's font.
#pragma once

#include "lang_module.h"

#include <vector>

namespace qor {

std::vector<const TLangTable*> AppLangTables();

} // namespace qor
