// Texts of the configuration window.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ConfMainLang();
}
