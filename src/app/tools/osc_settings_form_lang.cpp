/*
 * Holds the oscilloscope settings dialog's texts as a fixed table in which each row pairs a text
 * identifier with its English and Russian strings. The rows are wrapped in one named language
 * table, and the accessor at the end is the only way other code reaches it, because both objects
 * sit in an anonymous namespace. Callers such as the dialog look texts up by identifier through
 * the language module.
 */
#include "osc_settings_form_lang.h"

#include <array>

namespace qor {

namespace {
// The count in the type must keep pace with the rows. One row too many fails to compile. Too few
// initialisers compiles, but leaves the trailing rows value-initialised with no identifier or
// strings, so adding or removing a row means changing the count as well.
constexpr std::array<TLangTextRow, 51> Rows{{
    {"STR_FORM_NAME", {"Settings", "Настройки"}},
    {"STR_OK_BTN", {"OK", "OK"}},
    {"STR_CANCEL_BTN", {"Cancel", "Отмена"}},
    // General page texts: part of the table, shown by no control of this dialog.
    {"STR_PGC_GEN_NAME", {"General", "Общие"}},
    {"STR_PGC_GEN_LANG_LBL", {"Language", "Язык"}},
    {"STR_PGC_GEN_PORT_GRB", {"COM-port", "COM-порт"}},
    {"STR_PGC_GEN_PORT_NAME_LBL", {"Port", "Порт"}},
    {"STR_PGC_GEN_PORT_BAUDRATE_LBL", {"Baudrate", "Скорость"}},
    {"STR_PGC_GEN_MB_GRB", {"MODBUS protocol", "MODBUS протокол"}},
    {"STR_PGC_GEN_MB_ADDR_LBL", {"Address", "Адрес"}},
    {"STR_PGC_OSC_NAME", {"Oscillogram", "Осциллограмма"}},
    {"STR_PGC_OSC_PROF_LBL", {"Profile", "Профиль"}},
    {"STR_PGC_OSC_MAX_LBL", {"Maximum", "Максимум"}},
    {"STR_PGC_OSC_MIN_LBL", {"Minimum", "Минимум"}},
    {"STR_PGC_OSC_OFFSET_LBL", {"Offset, us", "Смещение, мкс"}},
    {"STR_PGC_OSC_PERIOD_LBL", {"Period, us", "Период, мкс"}},
    {"STR_PGC_OSC_POWER_LBL", {"Number of amplification (0 - auto)", "Номер усиления (0 - авто)"}},
    {"STR_PGC_OSC_XAXIS_CHB",
     {"Additional axis X (distance)", "Дополнительная ось X (расстояние)"}},
    {"STR_PGC_OSC_XAXISOFFSET_LBL",
     {"Additional axis offset, %", "Смещение дополнительной оси, %"}},
    {"STR_PGC_OSC_TYPE_LBL", {"Type of main chart", "Тип основного графика"}},
    {"STR_PGC_OSC_TYPE_CMB_0", {"Line", "Линия"}},
    {"STR_PGC_OSC_TYPE_CMB_1", {"Area", "Область"}},
    {"STR_PGC_OSC_LCOLOR_LBL", {"Color of main chart", "Цвет основного графика"}},
    {"STR_PGC_OSC_L2COLOR_LBL", {"Color of instant chart", "Цвет мгновенного графика"}},
    {"STR_PGC_OSC_BCOLOR_LBL", {"Color of background", "Цвет фона"}},
    {"STR_PGC_OSC_ACOLOR_LBL", {"Color of axes", "Цвет осей"}},
    {"STR_PGC_OSC_GCOLOR_LBL", {"Color of grid", "Цвет сетки"}},
    {"STR_PGC_OSC_PCOLOR_LBL", {"Color of pointer", "Цвет указателя"}},
    {"STR_PGC_OSC_MCOLOR_LBL", {"Color of marker", "Цвет маркера"}},
    {"STR_PGC_OSC_LWIDTH_LBL", {"Width of line of main chart", "Толщина линии основного графика"}},
    {"STR_PGC_OSC_L2WIDTH_LBL",
     {"Width of line instant chart", "Толщина линии мгновенного графика"}},
    {"STR_PGC_OSC_L2EN_CHB", {"Show instant chart", "Показывать мгновенный график"}},
    {"STR_PGC_OSC_POINTEREN_CHB", {"Show pointer", "Показывать указатель"}},
    {"STR_PGC_OSC_MARKEREN_CHB", {"Show markers", "Показывать маркеры"}},
    {"STR_PGC_OSC_POINTERWIDTH_LBL", {"Width of pointer line", "Толщина линии указателя"}},
    {"STR_PGC_OSC_MARKERWIDTH_LBL", {"Width of marker line", "Толщина линии маркера"}},
    {"STR_PGC_OSC_INDFONTSIZE_LBL", {"Indicator font size", "Размер шрифта индикаторов"}},
    {"STR_PGC_INC_NAME", {"Inclinometer", "Инклинометр"}},
    {"STR_PGC_INC_BCOLOR_LBL", {"Color of background", "Цвет фона"}},
    {"STR_PGC_INC_ACOLOR_LBL", {"Color of axes", "Цвет осей"}},
    {"STR_PGC_INC_CCOLOR_LBL", {"Color of cursor", "Цвет курсора"}},
    {"STR_PGC_INC_RCOLOR_LBL", {"Color of cursor (reverse)", "Цвет курсора (обратный)"}},
    {"STR_PGC_INC_DCOLOR_LBL", {"Color of direction arrow", "Цвет стрелки направления"}},
    {"STR_PGC_CALC_NAME", {"Noise levels", "Уровни шума"}},
    {"STR_PGC_CALC_PCOLOR_LBL", {"Color of previous chart", "Цвет прежнего графика"}},
    {"STR_PGC_CALC_NCOLOR_LBL", {"Color of new chart", "Цвет нового графика"}},
    {"STR_PGC_CALC_HWIDTH_LBL", {"Width of horizontal line", "Толщина горизонтальной линии"}},
    {"STR_PGC_CALC_PWIDTH_LBL",
     {"Width of line of previous chart", "Толщина линии прежнего графика"}},
    {"STR_PGC_CALC_NWIDTH_LBL", {"Width of line of new chart", "Толщина линии нового графика"}},
    {"STR_PGC_CALC_EDITPSIZE_LBL", {"Size of point for edit", "Размер точки для правки"}},
    {"STR_PGC_REF_COLOR_LBL", {"Color of reference echo", "Цвет эталонного эха"}},
}};
// Joins the table's name with the rows above; the name is kept with them in the language table
// object.
const TLangTable Table{"osc_settings_form_lang", Rows};
} // namespace

// Returns a reference to the single table object defined in this file, so every caller shares the
// same table instead of building its own.
const TLangTable& OscSettingsFormLang() {
  return Table;
}

} // namespace qor
