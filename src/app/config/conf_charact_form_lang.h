// Texts of the characteristic editor.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ConfCharactFormLang();
}
