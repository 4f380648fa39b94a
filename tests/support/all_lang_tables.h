// Every text table of the system: the core's areas, the programs' own, and the
// windows' when the utility is built. The checks of both languages run over this list.
#pragma once

#include "cli_lang_tables.h"
#include "config_lang_tables.h"
#include "device_lang_tables.h"
#include "rom_lang_tables.h"
#include "shell_lang_tables.h"
#include "sim_lang_tables.h"
#include "tools_lang_tables.h"
#ifdef QOR_WITH_APP
#include "app_lang_tables.h"
#endif

#include <vector>

namespace qor::test {

inline std::vector<const TLangTable*> AllLangTables() {
  std::vector<const TLangTable*> all;
  for (auto list : {ShellLangTables(), ROMLangTables(), ToolsLangTables(), DeviceLangTables(),
                    ConfigLangTables(), CliLangTables(), SimLangTables()
#ifdef QOR_WITH_APP
                                                             ,
                    AppLangTables()
#endif
       })
    all.insert(all.end(), list.begin(), list.end());
  return all;
}

} // namespace qor::test
