/*
 * Holds the English and Russian texts for the Modbus master's error codes in one constant table,
 * keyed by name, and gives that table out through ModbusLang().
 */
#include "Modbus_lang.h"

#include <array>

namespace qor {

namespace {
// Each row is a key followed by its English and Russian text; the array's size must equal the
// number of rows written.
constexpr std::array<TLangTextRow, 10> Rows{{
    {"MB_ERR_0", {"no error", "нет ошибки"}},
    {"MB_ERR_1", {"no complete reply within the time-out", "нет полного ответа за время ожидания"}},
    {"MB_ERR_2", {"reply CRC error", "ошибка CRC ответа"}},
    {"MB_ERR_3", {"unexpected function code in the reply", "неожиданный код функции в ответе"}},
    {"MB_ERR_4", {"serial port failure", "сбой последовательного порта"}},
    {"MB_ERR_5", {"the line does not echo", "линия не возвращает эхо"}},
    {"MB_ERR_6", {"the echo differs from the request", "эхо отличается от запроса"}},
    {"MB_ERR_255",
     {"the serial port cannot be opened", "не удаётся открыть последовательный порт"}},
    // %1: the exception code n of the error code 128 + n.
    {"MB_ERR_EXCEPTION",
     {"the device answered with exception %1", "устройство ответило исключением %1"}},
    {"MB_ERR_UNKNOWN", {"unknown error", "неизвестная ошибка"}},
}};
const TLangTable Table{"Modbus_lang", Rows};
} // namespace

// Returns the one namespace-scope table, so every caller sees the same object.
const TLangTable& ModbusLang() {
  return Table;
}

} // namespace qor
