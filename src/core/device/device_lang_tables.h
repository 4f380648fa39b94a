// The text tables of the serial port, the Modbus master and the sensor module, for the check that
// every text exists in both languages.
#pragma once

#include "lang_module.h"

#include <vector>

namespace qor {

std::vector<const TLangTable*> DeviceLangTables();

} // namespace qor
