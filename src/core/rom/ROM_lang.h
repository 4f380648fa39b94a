// Texts of the configuration image module: its error messages and the reasons of
// failed file reads and writes.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ROMLang();
}
