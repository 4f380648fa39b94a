/*
 * Gathers the text tables of every window listed here into one list. Each entry is the address of
 * the table that its window's function returns by reference, so the list holds pointers to those
 * tables rather than copies.
 */
#include "app_lang_tables.h"

#include "conf_charact_form_lang.h"
#include "conf_convert_form_lang.h"
#include "conf_int_op_lang.h"
#include "conf_main_lang.h"
#include "dac_panel_lang.h"
#include "main_start_form_lang.h"
#include "osc_control_panel_lang.h"
#include "osc_debug_form_lang.h"
#include "osc_main_lang.h"
#include "osc_panel_lang.h"
#include "osc_settings_form_lang.h"
#include "tool_accel_form_lang.h"
#include "util_settings_form_lang.h"

namespace qor {

std::vector<const TLangTable*> AppLangTables() {
  return {&MainStartFormLang(),   &ConfMainLang(),        &ConfCharactFormLang(),
          &ConfConvertFormLang(), &ConfIntOPLang(),       &OscMainLang(),
          &OscPanelLang(),        &OscControlPanelLang(), &UtilSettingsFormLang(),
          &OscSettingsFormLang(), &ToolAccelFormLang(),   &DACPanelLang(),
          &OscDebugFormLang()};
}

} // namespace qor
