// Texts of the sensor module: its progress and password dialogs and its error lines.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& SensorUnitLang();
}
