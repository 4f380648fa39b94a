#include "lang_tables.h"

#include "ROM_lang.h"
#include "main_start_form_lang.h"
#include "qorctl_lang.h"
#include "util_settings_form_lang.h"

namespace qor {

std::vector<const TLangTable*> AllLangTables() {
  return {
      &MainStartFormLang(),
      &UtilSettingsFormLang(),
      &ROMLang(),
      &QorCtlLang(),
  };
}

} // namespace qor
