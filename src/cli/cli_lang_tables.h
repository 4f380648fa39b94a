// The text tables of qorctl, for the check that every text exists in both languages.
#pragma once

#include "lang_module.h"

#include <vector>

namespace qor {

std::vector<const TLangTable*> CliLangTables();

} // namespace qor
