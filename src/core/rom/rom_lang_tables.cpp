/*
 * Gathers the configuration image module's text tables, of which there is one.
 */
#include "rom_lang_tables.h"

#include "ROM_lang.h"

namespace qor {

std::vector<const TLangTable*> ROMLangTables() {
  return {&ROMLang()};
}

} // namespace qor
