// Texts of the settings dialog.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& UtilSettingsFormLang();
}
