/*
 * Holds the conversion dialog's texts. Each row pairs an id with its English and Russian form, and
 * the rows are returned as the table named "conf_convert_form_lang".
 */
#include "conf_convert_form_lang.h"

namespace qor {

namespace {
constexpr TLangTextRow Rows[] = {
    {"STR_FORM_NAME", {"Conversion", "Конвертация"}},
    {"STR_S1_LBL_ERR", {"Error", "Ошибка"}},
    {"STR_S1_LBL_NOCONV", {"Conversion not required (ver. ", "Конвертация не требуется (вер. "}},
    {"STR_S1_LBL_CONV", {"Conversion from ver. ", "Конвертация от вер. "}},
    {"STR_S1_LBL_VER", {" to ver. ", " к вер. "}},
    {"STR_BTN_CONV", {"Convert", "Конвертировать"}},
    {"STR_BTN_CANCEL", {"Cancel", "Отмена"}},
    {"STR_BTN_OK", {"OK", "OK"}},
};
const TLangTable Table{"conf_convert_form_lang", Rows};
} // namespace

const TLangTable& ConfConvertFormLang() {
  return Table;
}

} // namespace qor
