/*
 * Collects the tools' language tables, here only the DAC calculator module's.
 */
#include "tools_lang_tables.h"

#include "dac_calc_module_lang.h"

namespace qor {

std::vector<const TLangTable*> ToolsLangTables() {
  return {&DACCalcModuleLang()};
}

} // namespace qor
