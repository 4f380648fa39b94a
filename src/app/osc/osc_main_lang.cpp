#include "osc_main_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 8> Rows{{
    {"STR_MAIN_FORM_NAME", {"QOR Oscilloscope", "QOR Oscilloscope"}},
    {"STR_ERROR", {"Error", "Ошибка"}},
    {"STR_DACWRN_NAME", {"Warning", "Внимание"}},
    {"STR_DACWRN_CANCEL_BTN", {"Cancel", "Отмена"}},
    {"STR_DACWRN_OVERWRITE_BTN", {"Replace", "Замена"}},
    {"STR_DACWRN_TEXT",
     {"Writing is not possible. Incorrect data. Click the \"Cancel\" button to repeat the "
      "calculation or edit manualy. Click \"Replace\" to replace data.",
      "Запись невозможна. Некорректные данные. Нажмите кнопку \"Отмена\" для повтора расчета "
      "или редактирования вручную. Нажмите кнопку \"Замена\" для замены данных."}},
    {"STR_MSG_START_OSC",
     {"Oscilloscope not started (click button \"Start\")",
      "Осциллограф не запущен (нажмите кнопку \"Запуск\")"}},
    {"STR_MSG_STOP_OSC",
     {"Oscilloscope is working (click button \"Stop\")",
      "Осциллограф запущен (нажмите кнопку \"Останов\")"}},
}};
const TLangTable Table{"osc_main_lang", Rows};
} // namespace

const TLangTable& OscMainLang() {
  return Table;
}

} // namespace qor
