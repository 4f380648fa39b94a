#include "osc_main_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 1> Rows{{
    {"STR_MAIN_FORM_NAME", {"QOR Oscilloscope", "QOR Oscilloscope"}},
}};
const TLangTable Table{"osc_main_lang", Rows};
} // namespace

const TLangTable& OscMainLang() {
  return Table;
}

} // namespace qor
