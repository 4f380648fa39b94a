// Texts of the oscilloscope window.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscMainLang();
}
