#include "osc_debug_form_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 6> Rows{{
    {"STR_FORM_NAME", {"Debug", "Debug"}},
    {"STR_CLEAR_BTN", {"Clear", "Clear"}},
    {"STR_TEST2_BTN", {"Test 2", "Test 2"}},
    {"STR_ADC_FILE_LBL", {"ADC file name", "ADC file name"}},
    {"STR_ADC_SAVE_BTN", {"Save ADC to file", "Save ADC to file"}},
    // %1 the file name, %2 the operating system's reason.
    {"STR_ADC_SAVE_ERROR",
     {"Cannot write the file \"%1\": %2", "Cannot write the file \"%1\": %2"}},
}};
const TLangTable Table{"osc_debug_form_lang", Rows};
} // namespace

const TLangTable& OscDebugFormLang() {
  return Table;
}

} // namespace qor
