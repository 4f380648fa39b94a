// Texts of the oscilloscope settings dialog.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscSettingsFormLang();
}
