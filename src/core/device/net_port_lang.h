#pragma once

#include "lang_module.h"

namespace qor {

// The texts of the network line's failures.
const TLangTable& NetPortLang();

} // namespace qor
