// Texts of the Information page that the configuration logic composes.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ConfInfoLang();
}
