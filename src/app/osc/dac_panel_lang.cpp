/*
 * Holds the DAC panel's texts as a fixed table of rows, each an identifier with an English text
 * and then a Russian one, and offers one shared table built over those rows. DACPanelLang returns
 * a reference to that table. A caller fills a language module from it and picks the language by
 * code. The oscilloscope control panel does this to name its tab button from STR_FORM_NAME. Texts
 * are looked up by identifier, so a row's position in the table does not matter to callers.
 */
#include "dac_panel_lang.h"

#include <array>

namespace qor {

namespace {
// The count 43 has to be changed whenever a row is added or removed, and more initialisers than
// the count do not compile. Identifiers are matched as strings by callers, so renaming one breaks
// every lookup of it.
constexpr std::array<TLangTextRow, 43> Rows{{
    {"STR_FORM_NAME", {"Calculation", "Вычисления"}},
    {"STR_MENU1", {"Starndart", "Стандартный"}},
    {"STR_MENU2", {"Extended", "Расширенный"}},
    {"STR_FM1_PREV_GRB", {" Saved data ", " Сохраненные данные "}},
    {"STR_FM1_PREV_SHOWALL_CHB", {"Show all", "Показать все"}},
    {"STR_FM1_PREV_SHOWCUR_CHB", {"Show current", "Показать текущий"}},
    {"STR_FM1_NEW_GRB", {" New data ", " Новые данные "}},
    {"STR_FM1_CALC_GRB", {" Calculation ", " Расчет "}},
    {"STR_FM1_CALC1_RDB", {"Full", "Полный"}},
    {"STR_FM1_CALC2_RDB", {"Without zero offset", "Без смещения нуля"}},
    {"STR_FM1_CALC3_RDB", {"For current gain", "Для текущего усиления"}},
    {"STR_FM1_CALC_BTN", {"Start", "Пуск"}},
    {"STR_FM1_EDITON_BTN", {"Enable editing", "Включить редактирование"}},
    {"STR_FM1_EDITOFF_BTN", {"Disable editing", "Отключить редактирование"}},
    {"STR_FM1_COPYCUR_BTN", {"Reset current", "Сброс текущего"}},
    {"STR_FM1_COPYALL_BTN", {"Reset all", "Сброс всех"}},
    {"STR_FM1_TESTSTART_BTN", {"Start test", "Запуск теста"}},
    {"STR_FM1_TESTSTOP_BTN", {"Stop test", "Стоп теста"}},
    {"STR_FM1_WRITE_BTN", {"Write data", "Запись данных"}},
    {"STR_FM2_POWER_LBL", {"Amplification", "Усиление"}},
    {"STR_FM2_POWERSYNC_CHB", {"Synchronization", "Синхронизация"}},
    {"STR_FM2_PREV_LBL", {"Saved data", "Сохраненные данные"}},
    {"STR_FM2_NEW_LBL", {"New data", "Новые данные"}},
    {"STR_FM2_STEP_LBL", {"Step, us", "Шаг, мкс"}},
    {"STR_FM2_LOWLEVEL_LBL", {"Offset", "Смещение"}},
    {"STR_FM2_CALC_BTN", {"Start calculation", "Пуск расчета"}},
    {"STR_FM2_EDITON_BTN", {"Edit on", "Редакт. вкл."}},
    {"STR_FM2_EDITOFF_BTN", {"Edit off", "Редакт. выкл."}},
    {"STR_FM2_TESTSTART_BTN", {"Test on", "Тест вкл."}},
    {"STR_FM2_TESTSTOP_BTN", {"Test off", "Тест выкл."}},
    {"STR_FM2_WRITE_BTN", {"Write", "Запись"}},
    {"STR_FM2_CALC1_CMB", {"Full", "Полный"}},
    {"STR_FM2_CALC2_CMB", {"Without zero offset", "Без смещения нуля"}},
    {"STR_FM2_CALC3_CMB", {"For current gain", "Для текущего усиления"}},
    // The gain-entry page (debug functions only).
    {"STR_MENU3", {"power", "усиление"}},
    {"STR_FM3_COUNT_LBL", {"Count", "Количество"}},
    {"STR_FM3_COL_DAC", {"DAC", "ЦАП"}},
    {"STR_FM3_COL_IND", {"Ind", "Инд"}},
    {"STR_FM3_COL_POW", {"Pow", "Усил"}},
    {"STR_FM3_DAC_LBL", {"DAC", "ЦАП"}},
    {"STR_FM3_INDEX_LBL", {"Index", "Индекс"}},
    {"STR_FM3_POWER_LBL", {"Power", "Усиление"}},
    {"STR_FM3_SAVE_BTN", {"Save to table", "Сохранить в таблицу"}},
}};
// Built once, at static initialisation of this unit, from Rows and the name dac_panel_lang.
const TLangTable Table{"dac_panel_lang", Rows};
} // namespace

// Returns the same object on every call, so all callers share one table.
const TLangTable& DACPanelLang() {
  return Table;
}

} // namespace qor
