// The text tables of the configuration logic, for the check that every text exists in
// both languages.
#pragma once

#include "lang_module.h"

#include <vector>

namespace qor {

std::vector<const TLangTable*> ConfigLangTables();

} // namespace qor
