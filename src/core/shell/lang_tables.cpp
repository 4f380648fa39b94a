#include "lang_tables.h"

#include "main_start_form_lang.h"
#include "util_settings_form_lang.h"
#include "util_settings_lang.h"

namespace qor {

std::vector<const TLangTable*> AllLangTables() {
  return {
      &MainStartFormLang(),
      &UtilSettingsFormLang(),
      &UtilSettingsLang(),
  };
}

} // namespace qor
