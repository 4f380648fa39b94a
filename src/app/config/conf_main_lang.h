// Texts of the configuration window: frame, tree, pages and messages. The Information
// page's lines are composed by the configuration logic from its own table
// (conf_info_lang).
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ConfMainLang();
}
