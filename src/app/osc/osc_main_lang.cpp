#include "osc_main_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 18> Rows{{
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
    {"STR_MSG_CALIB_WRITE_ERROR",
     {"Calibration data not written to the sensor. The sensor keeps its former calibration.",
      "Данные калибровки не записаны в датчик. Датчик сохраняет прежнюю калибровку."}},
}};
const TLangTable Table{"osc_main_lang", Rows};
} // namespace

const TLangTable& OscMainLang() {
  return Table;
}

} // namespace qor
