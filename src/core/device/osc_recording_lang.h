// Texts of the echo recordings: what is wrong with a recording that cannot be read.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscRecordingLang();
}
