/*
 * Holds the English and Russian texts that say why an echo recording cannot be read: one row per
 * fault id, English first and Russian second. The rows are gathered into the table that
 * OscRecordingLang hands out. A caller fills the numbered placeholders with values. Both columns
 * of a row use the same placeholders, so the same values serve either language. In
 * OREC_ERR_VERSION and OREC_ERR_FRAME_LENGTH the sentence names %2 before %1, so values must be
 * matched to placeholders by number, not by where they appear in the sentence.
 */
#include "osc_recording_lang.h"

namespace qor {

namespace {
// %1 is always the byte offset in the file where the recording goes wrong.
constexpr TLangTextRow Rows[] = {
    {"OREC_ERR_OPEN", {"cannot open the recording: %1", "не удаётся открыть запись: %1"}},
    {"OREC_ERR_READ",
     {"cannot read the recording at byte %1: %2", "не удаётся прочитать запись в байте %1: %2"}},
    {"OREC_ERR_NOT_RECORDING",
     {"not a QOR echo recording: no signature at byte %1",
      "это не запись эха QOR: нет сигнатуры в байте %1"}},
    {"OREC_ERR_VERSION",
     {"recording format version %2 (byte %1); this program reads version %3",
      "версия формата записи %2 (байт %1); программа читает версию %3"}},
    {"OREC_ERR_HEADER_SIZE",
     {"damaged header: the size %2 at byte %1 is impossible",
      "повреждён заголовок: размер %2 в байте %1 невозможен"}},
    {"OREC_ERR_HEADER_CRC",
     {"damaged header: its checksum at byte %1 does not match",
      "повреждён заголовок: контрольная сумма в байте %1 не совпадает"}},
    {"OREC_ERR_SHORT_HEADER",
     {"truncated: the file ends at byte %1, inside the header",
      "файл обрезан: он кончается в байте %1, внутри заголовка"}},
    {"OREC_ERR_SHORT_FRAME",
     {"truncated: the file ends at byte %1, inside frame %2 (which begins at byte %3)",
      "файл обрезан: он кончается в байте %1, внутри кадра %2 (начало в байте %3)"}},
    {"OREC_ERR_SHORT_END",
     {"truncated: the file ends at byte %1, inside the end record (intact frames: %2)",
      "файл обрезан: он кончается в байте %1, внутри завершающей записи (целых кадров: %2)"}},
    {"OREC_ERR_NO_END",
     {"truncated: the file ends at byte %1 without its end record (intact frames: %2)",
      "файл обрезан: он кончается в байте %1 без завершающей записи (целых кадров: %2)"}},
    {"OREC_ERR_KIND",
     {"damaged at byte %1: 0x%2 begins no record (intact frames before it: %3)",
      "повреждение в байте %1: байт 0x%2 не начинает запись (целых кадров до него: %3)"}},
    {"OREC_ERR_FRAME_LENGTH",
     {"damaged frame %2: the length %3 at byte %1, not %4",
      "повреждён кадр %2: длина %3 в байте %1 вместо %4"}},
    {"OREC_ERR_FRAME_CRC",
     {"damaged frame %2 at byte %1: its checksum does not match",
      "повреждён кадр %2 в байте %1: контрольная сумма не совпадает"}},
    {"OREC_ERR_TIME",
     {"damaged frame %2: its time at byte %1 lies before the previous frame's",
      "повреждён кадр %2: его время в байте %1 раньше времени предыдущего кадра"}},
    {"OREC_ERR_END_CRC",
     {"damaged end record at byte %1: its checksum does not match (intact frames: %2)",
      "повреждена завершающая запись в байте %1: контрольная сумма не совпадает (целых "
      "кадров: %2)"}},
    {"OREC_ERR_END_COUNT",
     {"damaged end record: it counts %2 frames at byte %1, the file holds %3",
      "повреждена завершающая запись: в байте %1 указано кадров %2, а в файле их %3"}},
    {"OREC_ERR_TRAILING",
     {"damaged at byte %1: bytes follow the end record (intact frames: %2)",
      "повреждение в байте %1: после завершающей записи есть лишние байты (целых кадров: %2)"}},
};
// Names the table and wraps every row above. A text is found by its id, such as OREC_ERR_KIND, and
// by the language column.
const TLangTable Table{"osc_recording_lang", Rows};
} // namespace

// Returns the same namespace-scope table on every call, so the reference stays valid until the
// program ends and needs no copy.
const TLangTable& OscRecordingLang() {
  return Table;
}

} // namespace qor
