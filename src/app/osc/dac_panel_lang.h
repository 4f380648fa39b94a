// Texts of the DAC panel.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& DACPanelLang();
}
