/*
 * Holds the oscilloscope window's texts as one fixed table of rows and hands it out through
 * OscMainLang. Each row pairs a key, such as STR_REC_BTN, with two texts: English first, then
 * Russian. The window looks texts up by these keys, and fills the numbered %1..%9 marks with its
 * own values. Nothing here changes after start-up: the rows are constexpr, and the table is built
 * once at namespace scope.
 */
#include "osc_main_lang.h"

#include <array>

namespace qor {

namespace {
// The count 58 must equal the number of rows; one row more than the count does not compile. Both
// texts of a row must carry the same placeholders, because one list of values is passed for either
// language. The order in the sentence may differ: in STR_MSG_REC_DAMAGED the Russian text puts %3,
// the frame count, at its end, and it still receives the third value. The filter rows keep the
// ";;" that separates entries in a Qt file-dialog filter.
constexpr std::array<TLangTextRow, 58> Rows{{
    {"STR_MAIN_FORM_NAME", {"QOR Oscilloscope", "QOR Oscilloscope"}},
    {"STR_ERROR", {"Error", "Ошибка"}},
    {"STR_DACWRN_NAME", {"Warning", "Внимание"}},
    {"STR_DACWRN_CANCEL_BTN", {"Cancel", "Отмена"}},
    {"STR_DACWRN_OVERWRITE_BTN", {"Replace", "Замена"}},
    {"STR_DACWRN_TEXT",
     {"Writing is not possible. Incorrect data. Click the \"Cancel\" button to repeat the "
      "calculation or edit manualy. Click \"Replace\" to replace data.",
      "Запись невозможна. Некорректные данные. Нажмите кнопку \"Отмена\" для повтора расчета "
      "или редактирования вручную. Нажмите кнопку \"Замена\" для замены данных."}},
    {"STR_MSG_START_OSC",
     {"Oscilloscope not started (click button \"Start\")",
      "Осциллограф не запущен (нажмите кнопку \"Запуск\")"}},
    {"STR_MSG_STOP_OSC",
     {"Oscilloscope is working (click button \"Stop\")",
      "Осциллограф запущен (нажмите кнопку \"Останов\")"}},
    {"STR_DACKEEP_TEXT",
     {"The new data hold changes that were not written to the sensor. Keep them, or take "
      "the sensor's data?",
      "Новые данные содержат изменения, не записанные в датчик. Оставить их или взять "
      "данные датчика?"}},
    {"STR_DACKEEP_KEEP_BTN", {"Keep mine", "Оставить мои"}},
    {"STR_DACKEEP_TAKE_BTN", {"Take the sensor's", "Взять из датчика"}},
    {"STR_MSG_CALC_AUTO",
     {"The calculation for the current gain needs an amplification: choose one other than "
      "\"Auto\".",
      "Для расчета для текущего усиления нужно усиление: выберите любое, кроме \"Авт.\"."}},
    {"STR_MSG_STREAM_BROKEN",
     {"The oscilloscope has stopped: the connection to the sensor was lost. Check the "
      "line and click \"Start\" again.",
      "Осциллограф остановлен: связь с датчиком потеряна. Проверьте линию и снова нажмите "
      "кнопку \"Запуск\"."}},
    {"STR_MSG_SENSOR_BUSY",
     {"The sensor is busy with another operation. Repeat when it has finished.",
      "Датчик занят другой операцией. Повторите после её завершения."}},
    // The accelerometer calibrations: why nothing was written.
    {"STR_MSG_CALIB_NOT_STARTED",
     {"Calibration data not written: the oscilloscope is not started. Click button "
      "\"Start\" and repeat the calibration.",
      "Данные калибровки не записаны: осциллограф не запущен. Нажмите кнопку \"Запуск\" и "
      "повторите калибровку."}},
    {"STR_MSG_CALIB_BUSY",
     {"Calibration data not written: the sensor is busy with another operation. Repeat the "
      "calibration when it has finished.",
      "Данные калибровки не записаны: датчик занят другой операцией. Повторите калибровку "
      "после её завершения."}},
    {"STR_MSG_CALIB_NO_PARAM",
     {"Calibration data not written: the sensor's configuration has no place for it (%1).",
      "Данные калибровки не записаны: в конфигурации датчика нет места для них (%1)."}},
    {"STR_MSG_CALIB_WRITE_UNCERTAIN",
     {"The line failed after the sensor was told to store the calibration: it may hold the new "
      "calibration. Start the oscilloscope again to see which one it holds.",
      "Связь прервалась после команды сохранения калибровки: датчик может хранить новую "
      "калибровку. Запустите осциллограф снова, чтобы увидеть, какую калибровку он хранит."}},
    {"STR_MSG_DAC_WRITE_UNCERTAIN",
     {"The line failed after the sensor was told to store the DAC curves: it may hold the new "
      "curves. Start the oscilloscope again to see which ones it holds.",
      "Связь прервалась после команды сохранения кривых ЦАП: датчик может хранить новые "
      "кривые. Запустите осциллограф снова, чтобы увидеть, какие кривые он хранит."}},
    {"STR_MSG_CALIB_WRITE_ERROR",
     {"Calibration data not written to the sensor. The sensor keeps its former calibration.",
      "Данные калибровки не записаны в датчик. Датчик сохраняет прежнюю калибровку."}},
    {"STR_REC_BTN", {"Record", "Запись"}},
    {"STR_PLAY_BTN", {"Play", "Просмотр"}},
    {"STR_PAUSE_BTN", {"Pause", "Пауза"}},
    {"STR_STEP_BTN", {"Step", "Шаг"}},
    {"STR_SPEED_LBL", {"Speed", "Скорость"}},
    {"STR_SPEED_ITEM", {"×%1", "×%1"}},
    {"STR_REF_BTN", {"Reference", "Эталон"}},
    {"STR_REF_KEEP", {"Keep as reference", "Запомнить как эталон"}},
    {"STR_REF_CLEAR", {"Clear reference", "Убрать эталон"}},
    {"STR_REF_SAVE", {"Save reference...", "Сохранить эталон..."}},
    {"STR_REF_LOAD", {"Load reference...", "Загрузить эталон..."}},
    {"STR_REF_INFO",
     {"Reference: period %1 us, offset %2 us, amplification %3",
      "Эталон: период %1 мкс, смещение %2 мкс, усиление %3"}},
    {"STR_REF_AUTO", {"Auto", "Авто"}},
    {"STR_EXPORT_BTN", {"Export", "Экспорт"}},
    {"STR_EXPORT_PNG", {"Chart as PNG...", "График в PNG..."}},
    {"STR_EXPORT_PNG_SIZE",
     {"Chart as PNG of a chosen size...", "График в PNG заданного размера..."}},
    {"STR_EXPORT_CSV", {"Frame and values as CSV...", "Кадр и значения в CSV..."}},
    {"STR_SIZE_TITLE", {"Picture size", "Размер рисунка"}},
    {"STR_SIZE_WIDTH", {"Width, px", "Ширина, пикс."}},
    {"STR_SIZE_HEIGHT", {"Height, px", "Высота, пикс."}},
    {"STR_OK_BTN", {"OK", "OK"}},
    {"STR_FILTER_REC",
     {"Echo recordings (*.qrec);;All files (*)", "Записи эха (*.qrec);;Все файлы (*)"}},
    {"STR_FILTER_REF",
     {"Echo references (*.qref);;All files (*)", "Эталоны эха (*.qref);;Все файлы (*)"}},
    {"STR_FILTER_PNG", {"PNG pictures (*.png)", "Рисунки PNG (*.png)"}},
    {"STR_FILTER_CSV", {"CSV tables (*.csv)", "Таблицы CSV (*.csv)"}},
    {"STR_MSG_FILE_ERROR", {"The file \"%1\": %2", "Файл \"%1\": %2"}},
    {"STR_MSG_NOT_FILE",
     {"it is a device, a pipe or a socket, not a file; choose a file name",
      "это устройство, канал или сокет, а не файл; выберите имя файла"}},
    {"STR_MSG_REC_EMPTY", {"The recording \"%1\" holds no frames.", "В записи \"%1\" нет кадров."}},
    {"STR_MSG_REC_CONTROL_CHANGED",
     {"The recording \"%1\" ended with %2 frames: the period, offset, amplification or test "
      "mode changed, and a recording keeps one set of them. Start another recording to go on.",
      "Запись \"%1\" завершена, кадров: %2: изменились период, смещение, усиление или режим "
      "теста, а запись хранит только один их набор. Чтобы продолжить, начните новую запись."}},
    {"STR_MSG_REC_DAMAGED",
     {"The recording \"%1\" is damaged: %2. The %3 frames before the damage are played.",
      "Запись \"%1\" повреждена: %2. Воспроизводятся кадры до повреждения: %3."}},
    {"STR_MSG_NO_ECHO",
     {"There is no echo to keep yet: start the oscilloscope or play a recording.",
      "Эха для запоминания пока нет: запустите осциллограф или воспроизведите запись."}},
    {"STR_MSG_NO_FRAME",
     {"There is no frame to export yet: start the oscilloscope or play a recording.",
      "Кадра для экспорта пока нет: запустите осциллограф или воспроизведите запись."}},
    {"STR_REC_STATUS", {"Recording: %1 frames", "Запись: кадров %1"}},
    {"STR_REC_SAVED", {"Recorded %1 frames to %2", "Записано кадров: %1, файл %2"}},
    {"STR_PLAY_STATUS", {"%1: frame %2 of %3", "%1: кадр %2 из %3"}},
    {"STR_PLAY_END", {"%1: end of the recording", "%1: конец записи"}},
    {"STR_MSG_CONFIG_LEFT",
     {"The sensor did not answer its restart: it may be left in its configuration state. "
      "Check the line, then click \"Start\" and \"Stop\" once the oscilloscope runs, or "
      "switch the sensor off and on.",
      "Датчик не ответил на перезапуск: он может остаться в режиме конфигурации. Проверьте "
      "линию, затем нажмите \"Запуск\" и, когда осциллограф заработает, \"Останов\", или "
      "выключите и включите датчик."}},
    {"STR_MSG_IMAGE_UNKNOWN",
     {"Nothing written: after the failed store it is not known what the sensor holds. Click "
      "\"Start\" to read the sensor again, then write.",
      "Ничего не записано: после неудачного сохранения неизвестно, что хранит датчик. "
      "Нажмите \"Запуск\", чтобы снова прочитать датчик, затем запишите."}},
}};
// The name "osc_main_lang" goes with the rows into the table. The table sits in the unnamed
// namespace, so code outside this file can reach it only through OscMainLang.
const TLangTable Table{"osc_main_lang", Rows};
} // namespace

// Gives every caller a reference to the same table object. The table lives for the whole program,
// so the reference never dangles.
const TLangTable& OscMainLang() {
  // No copy is made and no lookup happens here; callers search the rows by key themselves.
  return Table;
}

} // namespace qor
