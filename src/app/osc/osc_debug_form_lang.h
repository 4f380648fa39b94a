// Texts of the oscilloscope's debug window. The window is a service tool that always
// speaks English (it selects code 0 and has no language of its own to switch); the
// Russian column keeps the table complete like every other.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscDebugFormLang();
}
