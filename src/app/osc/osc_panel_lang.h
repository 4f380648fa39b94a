// Texts of the oscilloscope display panel.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscPanelLang();
}
