// Texts of the interface-output dialog.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ConfIntOPLang();
}
