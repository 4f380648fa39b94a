/*
 * Holds the texts of the sensor module's dialogs and error lines, each keyed by name with an
 * English and a Russian version, in one fixed table that SensorUnitLang hands out. The rows are
 * built once at namespace scope and the accessor returns a reference to that same table, so every
 * caller shares it.
 */
#include "sensor_unit_lang.h"

#include <array>

namespace qor {

namespace {
// The array size must match the rows listed, 22 here: adding a row without raising it fails to
// compile, and removing one leaves a zero-filled row at the end.
constexpr std::array<TLangTextRow, 22> Rows{{
    // Captions of the progress dialog, one per operation.
    {"STR_PCSF_CONF_READ_NAME", {"Read configuration", "Чтение конфигурации"}},
    {"STR_PCSF_CONF_WRITE_NAME", {"Write configuration", "Запись конфигурации"}},
    {"STR_PCSF_ASDATA_WRITE_NAME", {"Write accelerometer data", "Запись данных акселерометра"}},
    {"STR_PCSF_STATUS_NAME", {"Read status", "Чтение состояния"}},
    {"STR_PCSF_OSC_NAME", {"Connect", "Подключение"}},
    {"STR_PCSF_BTN_OK", {"OK", "OK"}},
    {"STR_PCSF_BTN_CANCEL", {"Cancel", "Отмена"}},
    // Appended to a line without a separator.
    {"STR_PCSF_RESULT_OK", {"OK", "OK"}},
    {"STR_PCSF_RESULT_ERROR", {"Error", "Ошибка"}},
    {"STR_PCSF_CONNECT", {"Connect device...", "Подключение устройства..."}},
    {"STR_PCSF_RECONNECT", {"Reconnect device...", "Переподключите устройство..."}},
    {"STR_PCSF_TRANSMISION", {"Data transmission...", "Передача данных..."}},
    {"STR_PCSF_COMPLETE", {"Operation completed successfully", "Операция выполнена успешно"}},
    {"STR_PCSF_FAILED", {"Operation failed", "Операция не выполнена"}},
    {"STR_PSWF_TITLE", {"Access", "Доступ"}},
    {"STR_PSWF_LABEL", {"Enter password", "Введите пароль"}},
    {"STR_PRC_DEVICE_NOT_SUPP", {"Device is not supported", "Устройство не поддерживается"}},
    {"STR_PRC_INCOMP_VER", {"Incompatible software version", "Несовместимая версия ПО"}},
    {"STR_PRC_AUTH_ERROR", {"Authorization error", "Ошибка авторизации"}},
    {"STR_PRC_CONNECT_ERROR", {"Connection error", "Ошибка соединения"}},
    {"STR_PRC_ASDATA_ERROR",
     {"Accelerometer data writing error", "Ошибка записи данных акселерометра"}},
    // The unit of the reconnect countdown.
    {"STR_PCSF_SECOND", {"sec", "сек"}},
}};
// The unnamed namespace keeps the table out of reach of other files except through SensorUnitLang.
const TLangTable Table{"sensor_unit_lang", Rows};
} // namespace

// Returns a reference, not a copy, to the table of static storage.
const TLangTable& SensorUnitLang() {
  return Table;
}

} // namespace qor
