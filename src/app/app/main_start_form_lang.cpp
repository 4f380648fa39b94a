#include "main_start_form_lang.h"

#include <array>

namespace qor {

namespace {
constexpr std::array<TLangTextRow, 9> Rows{{
    {"START_OSC_BTN", {"Oscilloscope", "Осциллограф"}},
    {"START_CONF_BTN", {"Configurator", "Конфигурация"}},
    {"START_STN_BTN", {"Settings", "Настройки"}},
    // The caption: the product name, the version and the mode suffix.
    {"START_FORM_NAME", {"QOR Utility", "QOR Utility"}},
    {"START_DEBUG_MODE", {" - DEBUG MODE", " - РЕЖИМ ОТЛАДКИ"}},
    {"START_ADMIN_MODE", {" - ADMIN MODE", " - РЕЖИМ АДМИНИСТРАТОРА"}},
    // Shown before any window exists, so these come from the launcher's table too.
    {"START_PARAM_ERROR", {"Parameter error", "Ошибка параметров"}},
    // Printed on the terminal when an argument is neither switch (--help among them).
    {"START_USAGE",
     {"Usage: qor-utility [-debug | -adminNUMBER]\n"
      "  -debug        debug mode\n"
      "  -adminNUMBER  administrator mode; NUMBER is the access number of the day "
      "(docs/service.md)\n"
      "Any other argument is a parameter error. The command-line tool is qorctl "
      "(qorctl --help); the simulated sensor is qor-sensor-sim (qor-sensor-sim --help).",
      "Использование: qor-utility [-debug | -adminЧИСЛО]\n"
      "  -debug        режим отладки\n"
      "  -adminЧИСЛО   режим администратора; ЧИСЛО - код доступа текущего дня "
      "(docs/service.md)\n"
      "Любой другой аргумент - ошибка параметров. Инструмент командной строки - qorctl "
      "(qorctl --help); имитатор датчика - qor-sensor-sim (qor-sensor-sim --help)."}},
    {"START_NO_DISPLAY",
     {"QOR Utility needs a graphical display, and none is available (DISPLAY and "
      "WAYLAND_DISPLAY are not set). Start it from a desktop session, or set "
      "QT_QPA_PLATFORM=offscreen to run it without a screen.",
      "Для QOR Utility нужен графический дисплей, а он недоступен (DISPLAY и "
      "WAYLAND_DISPLAY не заданы). Запустите программу из графического сеанса или "
      "задайте QT_QPA_PLATFORM=offscreen для работы без экрана."}},
}};
const TLangTable Table{"main_start_form_lang", Rows};
} // namespace

const TLangTable& MainStartFormLang() {
  return Table;
}

} // namespace qor
