#include "conf_charact_form_lang.h"

namespace qor {

namespace {
constexpr TLangTextRow Rows[] = {
    {"STR_ERROR", {"Error", "Ошибка"}},
    {"STR_ER_NUMFORMAT", {"Invalid number format", "Неверный формат числа"}},
    {"STR_ER_TABLEQUAL",
     {"Values should not be equal by axis", "Значения не должны быть равными по оси"}},
    {"STR_ER_TABLSORT", {"Values not sorted by axis", "Значения не сортированные по оси"}},
    {"STR_OK_BTN", {"OK", "OK"}},
    {"STR_CANCEL_BTN", {"Cancel", "Отмена"}},
    {"STR_POLY_LBL", {"Polynomial", "Полином"}},
    {"STR_EXAMPLE_LBL", {"Example of enter number", "Пример ввода числа"}},
    {"STR_TABL_POINTS_LBL", {"Number of points", "Количество точек"}},
    {"STR_TABL_SORT_BTN", {"Sorting", "Сортировка"}},
    {"STR_GRAPH_MIN_LBL", {"Minimum", "Минимум"}},
    {"STR_GRAPH_MAX_LBL", {"Maximum", "Максимум"}},
    {"STR_ASK_UNAPPLIED",
     {"The characteristic has changes that are not applied yet. Apply them?",
      "В характеристике есть непринятые изменения. Принять их?"}},
    {"STR_APPLY_BTN", {"Apply", "Принять"}},
    {"STR_DISCARD_BTN", {"Discard", "Не принимать"}},
};
const TLangTable Table{"conf_charact_form_lang", Rows};
} // namespace

const TLangTable& ConfCharactFormLang() {
  return Table;
}

} // namespace qor
