// Every text table of the system, so that checks can walk them all.
#pragma once

#include "lang_module.h"

#include <vector>

namespace qor {
std::vector<const TLangTable*> AllLangTables();
}
