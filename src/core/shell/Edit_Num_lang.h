// Texts of the numeric edit fields (the range shown in their balloon hint).
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& EditNumLang();
}
