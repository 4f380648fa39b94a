#include "lang_tables.h"

#include "Edit_Num_lang.h"
#include "main_start_form_lang.h"
#include "util_settings_form_lang.h"

namespace qor {

std::vector<const TLangTable*> AllLangTables() {
  return {
      &MainStartFormLang(),
      &UtilSettingsFormLang(),
      &EditNumLang(),
  };
}

} // namespace qor
