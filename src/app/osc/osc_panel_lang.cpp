/*
 * Holds the texts of the oscilloscope panel as one fixed table of 23 rows, each a key with an
 * English and a Russian text, and hands out a single table object named "osc_panel_lang". The rows
 * are built at compile time and the table has static storage, so the reference returned stays
 * valid for the whole run of the program.
 */
#include "osc_panel_lang.h"

#include <array>

namespace qor {

namespace {
// The count 23 has to match the rows listed, so it changes with every row added or removed.
constexpr std::array<TLangTextRow, 23> Rows{{
    {"STR_OSC_NAME", {"Oscillogram", "Осциллограмма"}},
    {"STR_OSC_AXIS_Y_TITLE", {"Signal", "Сигнал"}},
    {"STR_OSC_AXIS_X0_TITLE", {"Time, us", "Время, мкс"}},
    {"STR_OSC_AXIS_X1_TITLE", {"Distance, mm", "Расстояние, мм"}},
    {"STR_OSC_LP_PROF_LBL", {"Profile", "Профиль"}},
    {"STR_OSC_LP_MAX_LBL", {"Maximum", "Максимум"}},
    {"STR_OSC_LP_MIN_LBL", {"Minimum", "Минимум"}},
    {"STR_OSC_BP_OFFSET_LBL", {"Offset, us", "Смещение, мкс"}},
    {"STR_OSC_BP_PERIOD_LBL", {"Period, us", "Период, мкс"}},
    {"STR_OSC_BP_POWER_LBL", {"Amplification", "Усиление"}},
    {"STR_OSC_BP_POWER_AUTO", {"Auto", "Авт."}},
    {"STR_OSC_BP_X_CHB", {"Additional axis X", "Дополнительная ось X"}},
    {"STR_OSC_BP_X_OFFSET_LBL", {"Axis offset, %", "Смещение оси, %"}},
    {"STR_OSC_BP_POINTEREN_CHB", {"Show pointer", "Показать указатель"}},
    {"STR_OSC_BP_MARKEREN_CHB", {"Show markers", "Показать маркеры"}},
    {"STR_OSC_IND_TIME", {"Time, us", "Время, мкс"}},
    {"STR_OSC_IND_TEMPERATURE", {"Temperature, deg", "Температура, град"}},
    {"STR_OSC_IND_LEVEL10S", {"Distance 10s, mm", "Расстояние 10с, мм"}},
    {"STR_OSC_IND_LEVEL60S", {"Distance 60s, mm", "Расстояние 60с, мм"}},
    {"STR_OSC_IND_QUALITY", {"Quality of installation, %", "Качество установки, %"}},
    {"STR_OSC_IND_FLUCTUATION", {"Fluctuation", "Колебания"}},
    {"STR_OSC_IND_TEST", {"Test for gain", "Тест на усиление"}},
    {"STR_OSC_LP_SAVE_HINT", {"Save profile", "Сохранить профиль"}},
}};
const TLangTable Table{"osc_panel_lang", Rows};
} // namespace

// Every call returns the same table object; nothing is copied or built per call.
const TLangTable& OscPanelLang() {
  return Table;
}

} // namespace qor
