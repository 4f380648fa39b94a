/*
 * Keeps the accelerometer tool's texts as one table of ids, each with an English string followed
 * by its Russian one, and hands that table out through a single accessor. The rows are fixed at
 * compile time and wrapped once, under the table's own name, in the object the accessor returns.
 */
#include "tool_accel_form_lang.h"

#include <array>

namespace qor {

namespace {
// A new text needs a higher count here: more rows than the count fail to compile, while fewer
// leave value-initialized rows at the end of the array.
constexpr std::array<TLangTextRow, 17> Rows{{
    {"STR_BTN_EXIT", {"Exit", "Выход"}},
    {"STR_BTN_SAVE", {"Save", "Сохранить"}},
    {"STR_BTN_WRITE", {"Write", "Записать"}},
    {"STR_CAL_FACTORY", {"Factory calibration", "Заводская калибровка"}},
    {"STR_CAL_USER", {"User calibration", "Пользовательская калибровка"}},
    {"STR_CAL_FSTEP1",
     {"Set the sensor to the position for zero calibration",
      "Установить датчик в положение для калибровки нуля"}},
    {"STR_CAL_FSTEP2",
     {"Set the sensor to the position for calibrating the cable position",
      "Установить датчик в положение для калибровки положения кабеля"}},
    {"STR_CAL_FSTEP3", {"Write calibration data to sensor", "Записать данные калибровки в датчик"}},
    {"STR_CAL_USTEP1",
     {"Set the sensor to the position for zero calibration",
      "Установить датчик в положение для калибровки нуля"}},
    {"STR_CAL_USTEP2",
     {"Set the position the cable in relation to the direction of travel",
      "Установить положение кабеля по отношению к направлению движения"}},
    {"STR_CAL_USTEP3", {"Write calibration data to sensor", "Записать данные калибровки в датчик"}},
    {"STR_CAL_STEP", {"Step", "Шаг"}},
    {"STR_ERROR", {"Error", "Ошибка"}},
    // An angle about a vertical axis: there is none.
    {"STR_ANGLE_UNDEF", {"n/d", "н/о"}},
    // The window's title and the captions of its two calibration buttons.
    {"STR_FORM_NAME", {"Accelerometer", "Акселерометр"}},
    {"STR_BTN_FC", {"FC", "ЗК"}},
    {"STR_BTN_UC", {"UC", "ПК"}},
}};
const TLangTable Table{"tool_accel_form_lang", Rows};
} // namespace

// Every call returns the same namespace-scope object, so a caller may keep the reference instead
// of asking again.
const TLangTable& ToolAccelFormLang() {
  return Table;
}

} // namespace qor
