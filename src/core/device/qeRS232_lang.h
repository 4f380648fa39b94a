// Texts of the serial port: its coded error messages ("-qeRS232- ...", reported in
// Russian) and the failure that stops its listener.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& qeRS232Lang();
}
