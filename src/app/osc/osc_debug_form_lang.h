// Texts of the oscilloscope's debug window. The window is a service tool and speaks
// English only, so both columns hold the English text.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscDebugFormLang();
}
