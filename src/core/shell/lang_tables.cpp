#include "lang_tables.h"

#include "dac_calc_module_lang.h"
#include "main_start_form_lang.h"
#include "util_settings_form_lang.h"

namespace qor {

std::vector<const TLangTable*> AllLangTables() {
  return {
      &MainStartFormLang(),
      &UtilSettingsFormLang(),
      &DACCalcModuleLang(),
  };
}

} // namespace qor
