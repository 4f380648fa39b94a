/*
 * Holds the serial port's texts as one named table of twelve rows, each an identifier with its
 * English and its Russian text. The rows cover the coded "-qeRS232- " error messages, two
 * plain-language explanations of read and write failures, and the message of a failed listener;
 * qeRS232Lang hands out the one table.
 */
#include "qeRS232_lang.h"

#include <array>

namespace qor {

namespace {
// The size 12 must match the rows written out: a larger size leaves value-initialized rows at the
// end, and a smaller one does not compile.
constexpr std::array<TLangTextRow, 12> Rows{{
    // One row per error code; the port reports the Russian text.
    {"qeRS232_ERR_101", {"-qeRS232- Port not open", "-qeRS232- Порт не открыт"}},
    {"qeRS232_ERR_102", {"-qeRS232- Port is open", "-qeRS232- Порт открыт"}},
    {"qeRS232_ERR_103", {"-qeRS232- Port already open", "-qeRS232- Порт уже открыт"}},
    {"qeRS232_ERR_104", {"-qeRS232- Port already closed", "-qeRS232- Порт уже закрыт"}},
    {"qeRS232_ERR_200", {"-qeRS232- Cannot open port", "-qeRS232- Ошибка открытия порта"}},
    {"qeRS232_ERR_201",
     {"-qeRS232- Cannot set port properties", "-qeRS232- Ошибка установки свойств порта"}},
    {"qeRS232_ERR_300", {"-qeRS232- No errors", "-qeRS232- Нет ошибок"}},
    {"qeRS232_ERR_304", {"-qeRS232- Cannot read reply", "-qeRS232- Ошибка чтения ответа"}},
    {"qeRS232_ERR_305", {"-qeRS232- Cannot write data", "-qeRS232- Ошибка записи данных"}},
    {"qeRS232_USER_304",
     {"The reply could not be read from the serial port: the adapter may have been "
      "unplugged.",
      "Ответ не удалось прочитать из последовательного порта: возможно, адаптер был "
      "отключён."}},
    {"qeRS232_USER_305",
     {"The request could not be sent through the serial port: the adapter may have been "
      "unplugged.",
      "Запрос не удалось передать через последовательный порт: возможно, адаптер был "
      "отключён."}},
    {"qeRS232_LISTENER_ERROR",
     {"Module COMPort: Thread Execute Error", "Модуль COMPort: ошибка выполнения потока"}},
}};
const TLangTable Table{"qeRS232_lang", Rows};
} // namespace

// Returns the same namespace-scope table on every call.
const TLangTable& qeRS232Lang() {
  return Table;
}

} // namespace qor
