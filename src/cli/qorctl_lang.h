// Texts of qorctl, the command-line tool for data files: help, errors and reports.
#pragma once

#include "lang_module.h"

namespace qor {
const TLangTable& QorCtlLang();
}
