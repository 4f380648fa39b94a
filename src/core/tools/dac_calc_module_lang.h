// Texts of the DAC calibration calculation: its progress window and its errors.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& DACCalcModuleLang();
}
