/*
 * Supplies the constant Information-page label table. Each row gives English, then Russian, in
 * LangList order, for lookups by ID.
 */
#include "conf_info_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 9> Rows{{
    {"STR_PCG_PG_INF_LB1", {"File name", "Имя файла"}},
    {"STR_PCG_PG_INF_LB2", {"Configuration version", "Версия конфигурации"}},
    {"STR_PCG_PG_INF_LB3", {"CRC", "CRC"}},
    {"STR_PCG_PG_INF_LB4", {"Firmware", "Микропрограмма"}},
    {"STR_PCG_PG_INF_LB5", {"Configuration", "Конфигурация"}},
    {"STR_PCG_PG_INF_VERSION", {"version", "версия"}},
    {"STR_PCG_PG_INF_COUNTER", {"counter", "счетчик"}},
    {"STR_PCG_PG_INF_TIME", {"time", "время"}},
    {"STR_PCG_PG_INF_LB6", {"Serial number", "Серийный номер"}},
}};
// Rows and Table both have static storage, so the reference that ConfInfoLang returns never
// dangles.
const TLangTable Table{"conf_info_lang", Rows};
} // namespace

const TLangTable& ConfInfoLang() {
  return Table;
}

} // namespace qor
