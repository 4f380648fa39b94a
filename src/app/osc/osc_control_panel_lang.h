// Texts of the oscilloscope control panel.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscControlPanelLang();
}
