/*
 * Returns pointers to qorctl's text tables; the list holds one table.
 */
#include "cli_lang_tables.h"

#include "qorctl_lang.h"

namespace qor {

std::vector<const TLangTable*> CliLangTables() {
  return {&QorCtlLang()};
}

} // namespace qor
