// Texts of the conversion dialog.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& ConfConvertFormLang();
}
