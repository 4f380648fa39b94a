#include "Edit_Num_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 3> Rows{{
    {"EDIT_HINT_MIN", {"Min = ", "Мин = "}},
    {"EDIT_HINT_MAX", {"Max = ", "Макс = "}},
    // Joins the two numbers of the "minimum and maximum" hint.
    {"EDIT_HINT_MINMAX_SEP", {"; Max = ", "; Макс = "}},
}};
const TLangTable Table{"Edit_Num_lang", Rows};
} // namespace

const TLangTable& EditNumLang() {
  return Table;
}

} // namespace qor
