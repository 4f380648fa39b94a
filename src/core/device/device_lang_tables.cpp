/*
 * Gathers the text tables of the device layer (serial port, network port, Modbus master, sensor
 * unit and the two oscilloscope recordings) into one list of pointers, in the order written.
 */
#include "device_lang_tables.h"

#include "Modbus_lang.h"
#include "net_port_lang.h"
#include "osc_recording_lang.h"
#include "osc_reference_lang.h"
#include "qeRS232_lang.h"
#include "sensor_unit_lang.h"

namespace qor {

std::vector<const TLangTable*> DeviceLangTables() {
  return {&qeRS232Lang(),    &NetPortLang(),      &ModbusLang(),
          &SensorUnitLang(), &OscRecordingLang(), &OscReferenceLang()};
}

} // namespace qor
