// The text tables of the serial port, the Modbus master, the sensor module and the echo
// recordings, for the check that every text exists in both languages.
#pragma once

#include "lang_module.h"

#include <vector>

namespace qor {

std::vector<const TLangTable*> DeviceLangTables();

} // namespace qor
