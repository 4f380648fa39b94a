#include "Edit_Num_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 6> Rows{{
    {"EDIT_HINT_MIN", {"Min = ", "Мин = "}},
    {"EDIT_HINT_MAX", {"Max = ", "Макс = "}},
    // Joins the two numbers of the "minimum and maximum" hint.
    {"EDIT_HINT_MINMAX_SEP", {"; Max = ", "; Макс = "}},
    // Why a typed number is refused (%1 the text as typed); the field goes back to the
    // value it holds.
    {"EDIT_ER_FORMAT", {"\"%1\" is not a number", "\"%1\" — не число"}},
    {"EDIT_ER_WHOLE",
     {"\"%1\" is not a whole number: no decimal separator or exponent here",
      "\"%1\" — не целое число: здесь нельзя дробную часть или порядок"}},
    // %2 and %3 the limits.
    {"EDIT_ER_RANGE", {"\"%1\" is outside the limits %2 to %3", "\"%1\" вне пределов от %2 до %3"}},
}};
const TLangTable Table{"Edit_Num_lang", Rows};
} // namespace

const TLangTable& EditNumLang() {
  return Table;
}

} // namespace qor
