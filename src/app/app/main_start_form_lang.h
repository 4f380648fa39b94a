// Texts of the launcher window.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& MainStartFormLang();
}
