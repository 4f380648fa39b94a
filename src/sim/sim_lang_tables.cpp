/*
 * Lists the simulator's text tables, which here is only the sensor's table.
 */
#include "sim_lang_tables.h"

#include "sensor_sim_lang.h"

namespace qor {

std::vector<const TLangTable*> SimLangTables() {
  return {&SensorSimLang()};
}

} // namespace qor
