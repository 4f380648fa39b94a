/*
 * Supplies the DAC calculation's texts as one table of ID rows, each with an English and a Russian
 * text, which the module loads through FillLangModule and reads by ID.
 */
#include "dac_calc_module_lang.h"

#include <array>

namespace qor {

namespace {
// Every ID the module asks for needs a row here. The frame error restates DACMinFrameSamples (21)
// and the phase range that AddInData checks, so it must change together with them.
constexpr std::array<TLangTextRow, 15> Rows{{
    {"STR_FORM_NAME", {"Noise Adjustment Calculations", "Вычисления по подстройке шумов"}},
    {"STR_MODENAME_LBL", {"Mode: ", "Режим: "}},
    {"STR_MODE0_LBL", {"full", "полные"}},
    {"STR_MODE1_LBL", {"without zero offset", "без смещения нуля"}},
    {"STR_MODE2_LBL", {"for current gain", "для текущего усиления"}},
    {"STR_STAGENAME_LBL", {"Stage: ", "Этап: "}},
    {"STR_STAGELOWLEVEL_LBL", {"zero offset", "смещение нуля"}},
    {"STR_STAGEGAIN_LBL", {"current gain", "текущее усиление"}},
    {"STR_CANCEL_BTN", {"Cancel", "Отмена"}},
    // Errors reach the owner through OnError as the prefix followed by the reason.
    {"STR_ERROR_PREFIX", {"DACCalcModule Error: ", "Ошибка DACCalcModule: "}},
    {"STR_ERROR_BUSY", {"Module is busy", "Модуль занят"}},
    {"STR_ERROR_NOT_STARTED", {"Module is not started", "Модуль не запущен"}},
    {"STR_ERROR_PARAM", {"Invalid calculation parameters", "Недопустимые параметры вычислений"}},
    {"STR_ERROR_FRAME",
     {"Frame rejected: fewer than 21 samples or a phase outside 0 to 3",
      "Кадр отклонён: меньше 21 отсчёта или фаза вне диапазона от 0 до 3"}},
    {"STR_TIMEOUT", {"Timeout", "Превышено время ожидания"}},
}};
const TLangTable Table{"dac_calc_module_lang", Rows};
} // namespace

const TLangTable& DACCalcModuleLang() {
  return Table;
}

} // namespace qor
