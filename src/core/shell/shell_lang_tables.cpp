/*
 * Lists the text tables of the settings store and the numeric fields, for the check that each text
 * exists in both languages.
 */
#include "shell_lang_tables.h"

#include "Edit_Num_lang.h"
#include "util_settings_lang.h"

namespace qor {

std::vector<const TLangTable*> ShellLangTables() {
  return {&EditNumLang(), &UtilSettingsLang()};
}

} // namespace qor
