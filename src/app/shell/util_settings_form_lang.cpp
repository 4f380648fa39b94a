/*
 * Holds the settings dialog's texts. Each row pairs an ID, which the dialog passes to LangQText,
 * with its text in each of the two languages. The table is one static object, so every call of
 * UtilSettingsFormLang returns the same reference.
 */
#include "util_settings_form_lang.h"

#include <array>

namespace qor {

namespace {
// The array length must equal the number of rows: more than 22 rows do not compile, and fewer
// leave default rows at the end. IDs must match the dialog's calls exactly, including the double
// underscore in the Modbus group's ID.
constexpr std::array<TLangTextRow, 22> Rows{{
    {"UTIL_STN_FORM_NAME", {"Settings", "Настройки"}},
    {"UTIL_STN_OK_BTN", {"OK", "OK"}},
    {"UTIL_STN_CANCEL_BTN", {"Cancel", "Отмена"}},
    {"UTIL_STN_GEN_NAME", {"General", "Общие"}},
    {"UTIL_STN_GEN_LANG_LBL", {"Language", "Язык"}},
    {"UTIL_STN_GEN_PORT_GRB", {"COM-port", "COM-порт"}},
    {"UTIL_STN_GEN_PORT_NAME_LBL", {"Port", "Порт"}},
    {"UTIL_STN_GEN_PORT_BAUDRATE_LBL", {"Baudrate", "Скорость"}},
    // Whether the line hands each request back (a two-wire RS-485 converter).
    {"UTIL_STN_GEN_PORT_ECHO_LBL", {"Echo of requests", "Эхо запросов"}},
    {"UTIL_STN_GEN_PORT_ECHO_OFF", {"None", "Нет"}},
    {"UTIL_STN_GEN_PORT_ECHO_ON", {"Present", "Есть"}},
    {"UTIL_STN_GEN_PORT_ECHO_AUTO", {"Detect", "Определить"}},
    {"UTIL_STN_GEN_PORT_PACE_LBL", {"Pace of operations", "Темп операций"}},
    {"UTIL_STN_GEN_PORT_PACE_LINE", {"Line", "Линия"}},
    {"UTIL_STN_GEN_PORT_PACE_TIMER", {"100 ms steps", "Шаги 100 мс"}},
    {"UTIL_STN_GEN_PORT_PACE_HINT",
     {"100 ms steps for a sensor that misses fast requests",
      "Шаги 100 мс — для медленного датчика"}},
    // The network gateway that stands for the port (the last entry of the port list).
    {"UTIL_STN_GEN_PORT_NET", {"Network", "Сеть"}},
    {"UTIL_STN_GEN_NET_LBL", {"Gateway", "Шлюз"}},
    {"UTIL_STN_GEN_NET_TCP", {"Modbus TCP", "Modbus TCP"}},
    {"UTIL_STN_GEN_NET_RTU", {"RTU over TCP", "RTU поверх TCP"}},
    {"UTIL_STN__GEN_MB_GRB", {"MODBUS protocol", "MODBUS протокол"}},
    {"UTIL_STN_GEN_MB_ADDR_LBL", {"Address", "Адрес"}},
}};
const TLangTable Table{"util_settings_form_lang", Rows};
} // namespace

const TLangTable& UtilSettingsFormLang() {
  return Table;
}

} // namespace qor
