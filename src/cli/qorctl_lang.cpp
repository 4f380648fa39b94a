#include "qorctl_lang.h"

namespace qor {

namespace {
// %1, %2, ... stand for the values filled in when the text is shown.
constexpr TLangTextRow Rows[] = {
    // Help: the title, one line per command, and the closing notes.
    {"QC_HELP_TITLE",
     {"qorctl: reads, compares and edits QOR configuration data files (*.data).",
      "qorctl: чтение, сравнение и правка файлов конфигурации QOR (*.data)."}},
    {"QC_HELP_USAGE", {"Usage:", "Использование:"}},
    {"QC_USAGE_INFO",
     {"qorctl info FILE                          identification, layout version and checksum",
      "qorctl info FILE                          идентификация, версия раскладки и контрольная "
      "сумма"}},
    {"QC_USAGE_DUMP",
     {"qorctl dump FILE [--json]                 every parameter with its value and limits",
      "qorctl dump FILE [--json]                 все параметры со значениями и пределами"}},
    {"QC_USAGE_GET",
     {"qorctl get FILE NAME...                   values of parameters, one per line",
      "qorctl get FILE NAME...                   значения параметров, по одному в строке"}},
    {"QC_USAGE_SET",
     {"qorctl set FILE NAME=VALUE... [-o OUT]    change values, save with a fresh checksum",
      "qorctl set FILE NAME=VALUE... [-o OUT]    изменить значения и сохранить с новой "
      "контрольной суммой"}},
    {"QC_USAGE_NEW",
     {"qorctl new [--layout 2.04|2.10] -o FILE   a file with every parameter at its default",
      "qorctl new [--layout 2.04|2.10] -o FILE   файл со значениями параметров по умолчанию"}},
    {"QC_USAGE_CONVERT",
     {"qorctl convert IN -o OUT                  convert a file to the newest layout",
      "qorctl convert IN -o OUT                  преобразовать файл в новейшую раскладку"}},
    {"QC_USAGE_DIFF",
     {"qorctl diff A B                           parameters whose values differ",
      "qorctl diff A B                           параметры с различающимися значениями"}},
    {"QC_USAGE_READ",
     {"qorctl read -o FILE                       the sensor's configuration memory into a file",
      "qorctl read -o FILE                       память конфигурации датчика в файл"}},
    {"QC_USAGE_WRITE",
     {"qorctl write FILE [--password P]          a data file into the sensor",
      "qorctl write FILE [--password P]          файл конфигурации в датчик"}},
    {"QC_USAGE_OSC",
     {"qorctl osc --frames N [--csv FILE]        oscilloscope frames as CSV rows (also --period, "
      "--offset, --power)",
      "qorctl osc --frames N [--csv FILE]        кадры осциллографа строками CSV (также --period, "
      "--offset, --power)"}},
    {"QC_USAGE_WRITE_AS",
     {"qorctl write-as X Y Z D [--password P]    accelerometer zero angles and direction, "
      "radians",
      "qorctl write-as X Y Z D [--password P]    нулевые углы и направление акселерометра, "
      "радианы"}},
    {"QC_HELP_NOTES",
     {"Options may stand before or after file names; -h or --help after a command shows that "
      "command.\n"
      "Without -o, set saves over FILE. new writes layout 2.10 unless --layout says otherwise.\n"
      "Files are replaced only once the new file is complete; on error nothing is written.\n"
      "Device commands take --port COMn, --baud B and --addr A; without them the utility's "
      "settings apply.\n"
      "Exit status: 0 success (info: a valid data file; diff: no differences),\n"
      "1 info found the file invalid or diff found differences, 2 error,\n"
      "3 the device operation failed.",
      "Параметры можно указывать до или после имён файлов; -h или --help после команды "
      "показывает справку по ней.\n"
      "Без -o команда set сохраняет изменения в FILE. new записывает раскладку 2.10, если "
      "--layout не задаёт другую.\n"
      "Файл заменяется только после полной записи нового; при ошибке ничего не записывается.\n"
      "Команды датчика принимают --port COMn, --baud B и --addr A; без них действуют "
      "настройки утилиты.\n"
      "Код завершения: 0 успех (info: файл корректен; diff: различий нет),\n"
      "1 info нашла файл некорректным или diff нашла различия, 2 ошибка,\n"
      "3 операция с датчиком не выполнена."}},

    // Errors of the command line itself.
    {"QC_ERR_NO_COMMAND",
     {"no command given (qorctl --help lists them)",
      "команда не указана (список команд: qorctl --help)"}},
    {"QC_ERR_UNKNOWN_COMMAND",
     {"unknown command: %1 (qorctl --help lists the commands)",
      "неизвестная команда: %1 (список команд: qorctl --help)"}},
    {"QC_ERR_UNKNOWN_OPTION", {"unknown option: %1", "неизвестный параметр: %1"}},
    {"QC_ERR_OPTION_NOT_FOR",
     {"option %1 does not apply to %2", "параметр %1 не относится к команде %2"}},
    {"QC_ERR_OPTION_VALUE", {"option %1 needs a value", "параметру %1 нужно значение"}},
    {"QC_ERR_OPTION_TWICE", {"option %1 given twice", "параметр %1 указан дважды"}},
    {"QC_ERR_ARGUMENTS",
     {"wrong arguments for %1; usage:", "неверные аргументы команды %1; использование:"}},
    {"QC_ERR_OUTPUT_REQUIRED",
     {"%1 needs an output file (-o FILE)", "команде %1 нужен выходной файл (-o FILE)"}},
    {"QC_ERR_BAD_LAYOUT",
     {"unknown layout %1 (use 2.04 or 2.10)", "неизвестная раскладка %1 (допустимы 2.04 и 2.10)"}},

    // Errors about files, names and values.
    {"QC_ERR_NO_SUCH_FILE", {"no such file", "файл не найден"}},
    {"QC_ERR_UNKNOWN_PARAM", {"layout %1 has no parameter %2", "в раскладке %1 нет параметра %2"}},
    {"QC_ERR_NOT_ASSIGNMENT",
     {"expected NAME=VALUE, got: %1", "ожидалось ИМЯ=ЗНАЧЕНИЕ, получено: %1"}},
    {"QC_ERR_NOT_NUMBER", {"%1: %2 is not a number", "%1: %2 не является числом"}},
    {"QC_ERR_NOT_INTEGER",
     {"%1: %2 is not a whole number (%1 is %3)",
      "%1: %2 не является целым числом (%1 имеет тип %3)"}},
    {"QC_ERR_OUT_OF_TYPE",
     {"%1: %2 does not fit %3 (%4 .. %5)", "%1: %2 не помещается в %3 (%4 .. %5)"}},
    {"QC_ERR_ALREADY_NEWEST",
     {"the file already has the newest layout %1", "файл уже имеет новейшую раскладку %1"}},
    // Errors of the device commands.
    {"QC_ERR_BAD_PORT",
     {"%1 is not a serial port name (COM1 .. COM255)",
      "%1 не является именем последовательного порта (COM1 .. COM255)"}},
    {"QC_ERR_BAD_VALUE",
     {"%1: %2 is not a whole number from %3 to %4", "%1: %2 не является целым числом от %3 до %4"}},
    {"QC_ERR_FRAMES_REQUIRED",
     {"osc needs the number of frames (--frames N)",
      "команде osc нужно число кадров (--frames N)"}},
    {"QC_ERR_DEVICE_CODE", {"error %1", "ошибка %1"}},
    {"QC_ERR_PORT_OPEN", {"%1 (%2) cannot be opened: %3", "не удаётся открыть %1 (%2): %3"}},
    {"QC_ERR_INTERRUPTED", {"interrupted by the user", "прервано пользователем"}},
    {"QC_WARN_CLAMPED",
     {"%1: %2 clamped to %3 (limits %4 .. %5)", "%1: %2 ограничено до %3 (пределы %4 .. %5)"}},

    // The report of info.
    {"QC_INFO_FILE", {"File", "Файл"}},
    {"QC_INFO_SIZE", {"Size", "Размер"}},
    {"QC_INFO_BYTES", {"%1 bytes", "%1 байт"}},
    {"QC_INFO_BYTES_SHORT",
     {"%1 bytes (a data file has 1024)", "%1 байт (в файле конфигурации 1024)"}},
    {"QC_INFO_BYTES_LONG",
     {"%1 bytes (only the first 1024 are used)", "%1 байт (используются только первые 1024)"}},
    {"QC_INFO_ID", {"Identification", "Идентификация"}},
    {"QC_INFO_VERSION", {"Layout version", "Версия раскладки"}},
    {"QC_INFO_STORED_CRC", {"Stored CRC", "Записанная CRC"}},
    {"QC_INFO_COMPUTED_CRC", {"Computed CRC", "Вычисленная CRC"}},
    {"QC_INFO_CHECKSUM", {"Checksum", "Контрольная сумма"}},
    {"QC_INFO_RESULT", {"Result", "Итог"}},
    {"QC_VALID", {"valid", "верно"}},
    {"QC_INVALID", {"invalid", "неверно"}},
    {"QC_VER_NEWEST", {"supported, newest", "поддерживается, новейшая"}},
    {"QC_VER_OLDER",
     {"supported, older; qorctl convert makes it %1",
      "поддерживается, устаревшая; qorctl convert преобразует её в %1"}},
    {"QC_VER_UNSUPPORTED", {"not supported", "не поддерживается"}},
    {"QC_RESULT_VALID", {"valid data file", "корректный файл конфигурации"}},
    {"QC_RESULT_INVALID", {"not a valid data file (%1)", "некорректный файл конфигурации (%1)"}},
    {"QC_TOO_SHORT", {"file too short", "файл слишком короткий"}},

    // The title line of dump; the JSON keys are the English words.
    {"QC_DUMP_HEADER",
     {"name\ttype\toffset\tvalue\tmin\tmax\tdefault",
      "имя\tтип\tсмещение\tзначение\tмин\tмакс\tпо умолчанию"}},
};
const TLangTable Table{"qorctl_lang", Rows};
} // namespace

const TLangTable& QorCtlLang() {
  return Table;
}

} // namespace qor
