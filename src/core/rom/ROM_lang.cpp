#include "ROM_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 9> Rows{{
    // Error codes 0 to 4, in code order.
    {"RM_ERR_0", {"no error", "нет ошибки"}},
    {"RM_ERR_1", {"system ROM module error", "системная ошибка модуля конфигурации"}},
    {"RM_ERR_2", {"open file error", "ошибка открытия файла"}},
    {"RM_ERR_3", {"open file: data error", "открытие файла: ошибка данных"}},
    {"RM_ERR_4", {"open file: version error", "открытие файла: ошибка версии"}},
    {"RM_CONVERT_ERROR", {"Convert error", "Ошибка конвертации"}},
    // Failures of the file system; the path and the system's reason follow.
    {"RM_IO_READ_ERROR", {"read file error", "ошибка чтения файла"}},
    {"RM_IO_WRITE_ERROR", {"write file error", "ошибка записи файла"}},
    {"RM_IO_NOT_REGULAR", {"not a regular file", "не обычный файл"}},
}};
const TLangTable Table{"ROM_lang", Rows};
} // namespace

const TLangTable& ROMLang() {
  return Table;
}

} // namespace qor
