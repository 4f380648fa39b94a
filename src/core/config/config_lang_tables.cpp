/*
 * Lists the configuration logic's text table for the two-language check.
 */
#include "config_lang_tables.h"

#include "conf_info_lang.h"

namespace qor {

std::vector<const TLangTable*> ConfigLangTables() {
  return {&ConfInfoLang()};
}

} // namespace qor
