// The text tables of the settings store and the numeric fields, for the check that every text
// exists in both languages.
#pragma once

#include "lang_module.h"

#include <vector>

namespace qor {

std::vector<const TLangTable*> ShellLangTables();

} // namespace qor
