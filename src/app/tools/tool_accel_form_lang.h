// Texts of the accelerometer tool.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ToolAccelFormLang();
}
