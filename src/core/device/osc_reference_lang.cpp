/*
 * Gives English and Russian texts for each reference-file fault except orff_None, under the ids
 * that OscRefErrorText chooses. OscReferenceLang returns them as one table.
 */
#include "osc_reference_lang.h"

namespace qor {

namespace {
// For the line-based rows %1 is the line number. For OPEN and WRITE it is the system message.
// OREF_ERR_VERSION takes the version found, then the version this program reads.
constexpr TLangTextRow Rows[] = {
    {"OREF_ERR_OPEN", {"cannot read the file: %1", "не удаётся прочитать файл: %1"}},
    {"OREF_ERR_WRITE", {"cannot write the file: %1", "не удаётся записать файл: %1"}},
    {"OREF_ERR_EMPTY", {"there is no reference to save", "нет эталона для сохранения"}},
    {"OREF_ERR_NOT_REF",
     {"not a QOR echo reference: no signature on line 1",
      "это не эталон эха QOR: нет сигнатуры в строке 1"}},
    {"OREF_ERR_VERSION",
     {"reference format version %1 (line 1); this program reads version %2",
      "версия формата эталона %1 (строка 1); программа читает версию %2"}},
    {"OREF_ERR_FIELD",
     {"damaged at line %1: \"%2\" expected", "повреждение в строке %1: ожидалось \"%2\""}},
    {"OREF_ERR_VALUE",
     {"damaged at line %1: the value of \"%2\" is no number or out of range",
      "повреждение в строке %1: значение \"%2\" не число или вне допустимых пределов"}},
    {"OREF_ERR_SHORT",
     {"truncated: the file ends at line %1 after %2 of %3 samples",
      "файл обрезан: он кончается в строке %1 после %2 из %3 отсчётов"}},
    {"OREF_ERR_CRC",
     {"damaged at line %1: the checksum is missing or does not match",
      "повреждение в строке %1: контрольная сумма отсутствует или не совпадает"}},
    {"OREF_ERR_TRAILING",
     {"damaged at line %1: text follows the checksum",
      "повреждение в строке %1: после контрольной суммы есть лишний текст"}},
};
// Wraps the rows under the table's name for lookup by id and language.
const TLangTable Table{"osc_reference_lang", Rows};
} // namespace

// The table has static storage, so the reference lives until the program ends.
const TLangTable& OscReferenceLang() {
  return Table;
}

} // namespace qor
