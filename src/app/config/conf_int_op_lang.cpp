/*
 * Holds the interface-output dialog's texts. Each row pairs an id with its English and Russian
 * form, and the rows are returned as the table named "conf_int_op_lang", which the dialog loads
 * into its language module. The ids match the T lookups in TConfIntOPForm::UpdateUI; an id missing
 * here would leave its caption without a text.
 */
#include "conf_int_op_lang.h"

namespace qor {

namespace {
constexpr TLangTextRow Rows[] = {
    {"STR_PCG_PG_INT_OP_ADVSETTINGS_FM",
     {"Advanced settings of protocol", "Расширенные настройки протокола"}},
    {"STR_PCG_PG_INT_OP_ADV_OUTAUTOEN_CHB",
     {"Periodic data output", "Периодическая выдача данных"}},
    {"STR_PCG_PG_INT_OP_ADV_OUTAUTOPERIOD_LB",
     {"Interval of periodic data output, s", "Интервал период. выдачи данных, с"}},
    {"STR_PCG_PG_INT_OP_ADV_DELAY_LB", {"Answer delay, ms", "Задержка ответа, мс"}},
    {"STR_PCG_PG_INT_OP_ADV_TEMPERROROFFSET_LB",
     {"Temperature offset for indicating error, deg C",
      "Смещение температуры для индикации ошибки, град С"}},
    {"STR_PCG_PG_INT_OP_ADV_EXTADREN_CHB",
     {"Addresses for additional data", "Адреса для дополнительных данных"}},
    {"STR_PCG_PG_INT_OP_ADV_CLOSE_BT", {"Close", "Закрыть"}},
};
const TLangTable Table{"conf_int_op_lang", Rows};
} // namespace

const TLangTable& ConfIntOPLang() {
  return Table;
}

} // namespace qor
