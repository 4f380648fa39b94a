/*
 * Holds the configuration window's text table, a single row with two entries; ConfMainLang returns
 * it.
 */
#include "conf_main_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 1> Rows{{
    {"STR_MAIN_FORM_NAME", {"QOR Configurator", "QOR Configurator"}},
}};
const TLangTable Table{"conf_main_lang", Rows};
} // namespace

const TLangTable& ConfMainLang() {
  return Table;
}

} // namespace qor
