// Texts of the Modbus master: what its error codes mean, for whoever shows them.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ModbusLang();
}
