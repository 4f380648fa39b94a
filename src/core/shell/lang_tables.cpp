/*
 * Gathers the text tables from every module header into one list, so that a check can loop over
 * all of them without naming each one.
 */
#include "lang_tables.h"

#include "Edit_Num_lang.h"
#include "Modbus_lang.h"
#include "ROM_lang.h"
#include "conf_main_lang.h"
#include "dac_calc_module_lang.h"
#include "main_start_form_lang.h"
#include "osc_main_lang.h"
#include "qeRS232_lang.h"
#include "qorctl_lang.h"
#include "sensor_sim_lang.h"
#include "sensor_unit_lang.h"
#include "util_settings_form_lang.h"
#include "util_settings_lang.h"

namespace qor {

// Each entry is the address of the table its accessor returns, thirteen in all; a table left out
// of this list is never walked by the checks.
std::vector<const TLangTable*> AllLangTables() {
  return {
      &MainStartFormLang(), &ConfMainLang(), &OscMainLang(), &UtilSettingsFormLang(),
      &UtilSettingsLang(),  &ROMLang(),      &QorCtlLang(),  &DACCalcModuleLang(),
      &EditNumLang(),       &qeRS232Lang(),  &ModbusLang(),  &SensorSimLang(),
      &SensorUnitLang(),
  };
}

} // namespace qor
