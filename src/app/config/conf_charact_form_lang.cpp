/*
 * Holds the texts of this editor and of its tank calculator, each row an id with an English and a
 * Russian text. ConfCharactFormLang hands the table to FillLangModule. TConfTankForm is given the
 * same FLang, which is why the STR_TANK_ rows live here too. Some texts carry %1 and %2 for
 * counts, sizes and volumes that the code showing them fills in.
 */
#include "conf_charact_form_lang.h"

namespace qor {

namespace {
// Each id is a key passed to T(). The editor uses, among others, STR_ER_TABLEQUAL and
// STR_ER_TABLSORT for Apply's table refusals and STR_ASK_UNAPPLIED with STR_APPLY_BTN and
// STR_DISCARD_BTN for the question in Ask. Renaming an id here means renaming it where it is
// looked up.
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
    {"STR_TABL_TANK_BTN", {"Tank calculator...", "Расчет емкости..."}},
    {"STR_TANK_CAPTION", {"Tank calculator", "Расчет емкости"}},
    {"STR_TANK_SHAPE_LBL", {"Shape", "Форма"}},
    {"STR_TANK_SHAPE_0", {"Vertical cylinder", "Вертикальный цилиндр"}},
    {"STR_TANK_SHAPE_1",
     {"Horizontal cylinder, flat ends", "Горизонтальный цилиндр, плоские днища"}},
    {"STR_TANK_SHAPE_2",
     {"Horizontal cylinder, dished ends", "Горизонтальный цилиндр, выпуклые днища"}},
    {"STR_TANK_SHAPE_3", {"Sphere", "Шар"}},
    {"STR_TANK_SHAPE_4", {"Rectangular tank", "Прямоугольная емкость"}},
    {"STR_TANK_DIAMETER", {"Diameter", "Диаметр"}},
    {"STR_TANK_LENGTH", {"Length", "Длина"}},
    {"STR_TANK_WIDTH", {"Width", "Ширина"}},
    {"STR_TANK_HEIGHT", {"Height", "Высота"}},
    {"STR_TANK_DISH_DEPTH", {"Dish depth", "Глубина днища"}},
    {"STR_TANK_MM", {"mm", "мм"}},
    {"STR_TANK_NOTE_0",
     {"Vertical cylinder with a flat bottom; the level is measured from the bottom.",
      "Вертикальный цилиндр с плоским дном; уровень отсчитывается от дна."}},
    {"STR_TANK_NOTE_1",
     {"Lying cylinder with flat ends; the length is between the ends, the full level is "
      "the diameter.",
      "Лежачий цилиндр с плоскими днищами; длина между днищами, полный уровень равен "
      "диаметру."}},
    {"STR_TANK_NOTE_2",
     {"Lying cylinder with two ellipsoidal heads; the length is that of the cylindrical "
      "part between the seams, the dish depth that of each head (at most half the "
      "diameter, which gives hemispheres); the full level is the diameter.",
      "Лежачий цилиндр с двумя эллиптическими днищами; длина цилиндрической части между "
      "швами, глубина каждого днища (не более половины диаметра, что дает полусферы); "
      "полный уровень равен диаметру."}},
    {"STR_TANK_NOTE_3",
     {"Sphere; the full level is the diameter.", "Шар; полный уровень равен диаметру."}},
    {"STR_TANK_NOTE_4",
     {"Rectangular tank; the level is measured from the bottom.",
      "Прямоугольная емкость; уровень отсчитывается от дна."}},
    {"STR_TANK_NOTE_LEVELS",
     {"The levels go in equal steps from 0 to the full level, the volumes are in litres. "
      "OK fills the table; the characteristic's own OK writes it.",
      "Уровни идут равными шагами от 0 до полного уровня, объемы в литрах. OK заполняет "
      "таблицу; записывает ее OK характеристики."}},
    {"STR_TANK_ER_POINTS",
     {"The number of points must be from 2 to %1", "Количество точек должно быть от 2 до %1"}},
    {"STR_TANK_ER_DIM",
     {"The dimension must be a number greater than zero", "Размер должен быть числом больше нуля"}},
    {"STR_TANK_ER_DISH",
     {"The dish depth must not exceed half the diameter",
      "Глубина днища не должна превышать половину диаметра"}},
    {"STR_TANK_ER_LEVEL",
     {"The tank's height, %1 mm, exceeds the table's largest level, %2 mm",
      "Высота емкости, %1 мм, больше наибольшего уровня таблицы, %2 мм"}},
    {"STR_TANK_ER_VOLUME",
     {"The tank's volume, %1 l, exceeds the table's largest volume, %2 l",
      "Объем емкости, %1 л, больше наибольшего объема таблицы, %2 л"}},
    {"STR_TANK_ER_SMALL",
     {"The tank is too small: its levels cannot be told apart",
      "Емкость слишком мала: уровни неразличимы"}},
};
// A namespace-scope object with static storage, so the reference handed out stays valid for the
// whole run.
const TLangTable Table{"conf_charact_form_lang", Rows};
} // namespace

// Returns the same table object on every call.
const TLangTable& ConfCharactFormLang() {
  return Table;
}

} // namespace qor
