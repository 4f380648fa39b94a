/*
 * Holds the oscilloscope control panel's texts as a fixed table of rows, each an id with its
 * English and Russian text. The table is wrapped in one TLangTable named "osc_control_panel_lang",
 * and OscControlPanelLang hands it out. The STR_LN_ rows come in two sets in the same order, full
 * names (00 to 07) and short ones (s00 to s07), each starting with "-".
 */
#include "osc_control_panel_lang.h"

#include <array>

namespace qor {

namespace {
// The 36 in the type must match the rows below: a row added without raising it does not compile.
constexpr std::array<TLangTextRow, 36> Rows{{
    {"STR_OPTIONS_BTN", {"Settings", "Настройки"}},
    {"STR_START_BTN", {"Start", "Запуск"}},
    {"STR_STOP_BTN", {"Stop", "Останов"}},
    {"STR_DEBUG_BTN", {"Debug", "Отладка"}},
    // The collapse button's name for a screen reader: what a press does.
    {"STR_HIDE_BTN", {"Collapse the panel", "Свернуть панель"}},
    {"STR_SHOW_BTN", {"Expand the panel", "Развернуть панель"}},
    {"STR_TB_COL_PARAM", {"Parameter", "Параметр"}},
    {"STR_TB_COL_VALUE", {"Value", "Значен."}},
    {"STR_TB_TIME", {"Time, us", "Время, мкс"}},
    {"STR_TB_TEMPERATURE", {"Temperature, deg", "Температура, град"}},
    {"STR_TB_LEVEL10S", {"Distance 10s, mm", "Расстояние 10с, мм"}},
    {"STR_TB_LEVEL60S", {"Distance 60s, mm", "Расстояние 60с, мм"}},
    {"STR_TB_QUALITY", {"Quality of installation, %", "Качество установки, %"}},
    {"STR_TB_FLUCTUATION", {"Fluctuation", "Колебания"}},
    {"STR_INF_SN", {"Ser. number", "Сер. номер"}},
    {"STR_INF_SWVER", {"SW version", "Версия ПО"}},
    {"STR_INF_LIQUID", {"Type of liquid", "Тип жидкости"}},
    {"STR_INF_LIQUID_POLY", {"Polynomial", "Полином"}},
    {"STR_INF_LIQUID_TABLE", {"Table", "Таблица"}},
    {"STR_INF_MAX", {"Max. distance, mm", "Макс. расстояние, мм"}},
    {"STR_LN_00", {"-", "-"}},
    {"STR_LN_01", {"DF", "Диз. топливо"}},
    {"STR_LN_02", {"RON80", "Бензин АИ80"}},
    {"STR_LN_03", {"RON92", "Бензин АИ92"}},
    {"STR_LN_04", {"RON95", "Бензин АИ95"}},
    {"STR_LN_05", {"RON97", "Бензин АИ97"}},
    {"STR_LN_06", {"LPG_B50_P50", "Газ бутан/пропан 50/50"}},
    {"STR_LN_07", {"Water", "Вода"}},
    {"STR_LN_s00", {"-", "-"}},
    {"STR_LN_s01", {"DF", "ДТ"}},
    {"STR_LN_s02", {"RON80", "АИ80"}},
    {"STR_LN_s03", {"RON92", "АИ92"}},
    {"STR_LN_s04", {"RON95", "АИ95"}},
    {"STR_LN_s05", {"RON97", "АИ97"}},
    {"STR_LN_s06", {"B50P50", "Б50П50"}},
    {"STR_LN_s07", {"Water", "Вода"}},
}};
// Lives for the whole program, so the reference that OscControlPanelLang returns never dangles.
const TLangTable Table{"osc_control_panel_lang", Rows};
} // namespace

// Every call returns the same table object; no copy is made.
const TLangTable& OscControlPanelLang() {
  return Table;
}

} // namespace qor
