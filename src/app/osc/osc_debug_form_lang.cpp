/*
 * Holds the debug window's six texts, in English and Russian, as one table named
 * "osc_debug_form_lang". STR_ADC_SAVE_ERROR's %1 and %2 are filled when a save fails.
 */
#include "osc_debug_form_lang.h"

#include <array>

namespace qor {

namespace {
// The 6 must match the rows.
constexpr std::array<TLangTextRow, 6> Rows{{
    {"STR_FORM_NAME", {"Debug", "Отладка"}},
    {"STR_CLEAR_BTN", {"Clear", "Очистить"}},
    {"STR_TEST2_BTN", {"Test 2", "Тест 2"}},
    {"STR_ADC_FILE_LBL", {"ADC file name", "Имя файла АЦП"}},
    {"STR_ADC_SAVE_BTN", {"Save ADC to file", "Сохранить АЦП в файл"}},
    // %1 the file name, %2 the operating system's reason.
    {"STR_ADC_SAVE_ERROR",
     {"Cannot write the file \"%1\": %2", "Не удалось записать файл \"%1\": %2"}},
}};
// Lasts for the whole program, so the returned reference stays valid.
const TLangTable Table{"osc_debug_form_lang", Rows};
} // namespace

const TLangTable& OscDebugFormLang() {
  return Table;
}

} // namespace qor
