// Texts of the reference echo's file: what is wrong with a file that cannot be read.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& OscReferenceLang();
}
