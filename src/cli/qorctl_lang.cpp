/*
 * Holds every text qorctl shows, in English and Russian, and hands them out as one table. Each row
 * pairs a text ID with two texts: the English first, the Russian second, matching the header's
 * language index (0 English, 1 Russian). The values are filled in where %1, %2 and so on stand.
 * Several IDs are tied to the device commands' own rules: QC_TARGET supplies the %1 of the failure
 * texts, and QC_ERR_PORT_OPEN is the sentence the port-open failure is built from. The rows live
 * in an unnamed namespace, so other code reaches them only through QorCtlLang. A text longer than
 * one line carries its line breaks as embedded \n, in both languages.
 */
#include "qorctl_lang.h"

namespace qor {

namespace {
// %1, %2, ... stand for the values filled in when the text is shown.
constexpr TLangTextRow Rows[] = {
    // Help: the title, one line per command, and the closing notes.
    {"QC_HELP_TITLE",
     {"qorctl: reads, compares and edits QOR configuration data files (*.data), and reads, "
      "writes and streams a QOR sensor.",
      "qorctl: чтение, сравнение и правка файлов конфигурации QOR (*.data), чтение, запись и "
      "поток данных датчика QOR."}},
    {"QC_HELP_USAGE", {"Usage:", "Использование:"}},
    {"QC_USAGE_INFO",
     {"qorctl info FILE [--json]                 identification, layout version and checksum",
      "qorctl info FILE [--json]                 идентификация, версия раскладки и контрольная "
      "сумма"}},
    {"QC_USAGE_DUMP",
     {"qorctl dump FILE [--json]                 every parameter with its value and limits",
      "qorctl dump FILE [--json]                 все параметры со значениями и пределами"}},
    {"QC_USAGE_GET",
     {"qorctl get FILE NAME... [--names|--json]  values of parameters, one per line",
      "qorctl get FILE NAME... [--names|--json]  значения параметров, по одному в строке"}},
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
     {"qorctl diff A B [--json]                  parameters whose values differ",
      "qorctl diff A B [--json]                  параметры с различающимися значениями"}},
    {"QC_USAGE_PORTS",
     {"qorctl ports [--json]                     the serial ports with their COM names",
      "qorctl ports [--json]                     последовательные порты и их имена COM"}},
    {"QC_USAGE_STATUS",
     {"qorctl status [--json]                    who the sensor is and what it measures",
      "qorctl status [--json]                    что за датчик и что он измеряет"}},
    {"QC_USAGE_READ",
     {"qorctl read -o FILE                       the sensor's configuration memory into a file",
      "qorctl read -o FILE                       память конфигурации датчика в файл"}},
    {"QC_USAGE_WRITE",
     {"qorctl write FILE [--password P]          a data file into the sensor\n"
      "      [--backup DIR] [--dry-run] [--verify]  save the sensor's first, only show changes, "
      "read back",
      "qorctl write FILE [--password P]          файл конфигурации в датчик\n"
      "      [--backup DIR] [--dry-run] [--verify]  сначала сохранить конфигурацию датчика, только "
      "показать изменения, прочитать обратно"}},
    {"QC_USAGE_OSC",
     {"qorctl osc [--frames N] [--csv FILE]      oscilloscope frames as CSV rows, until Ctrl+C\n"
      "        [--record REC] [--from REC]         keep an echo recording; convert one",
      "qorctl osc [--frames N] [--csv FILE]      кадры осциллографа строками CSV, до Ctrl+C\n"
      "        [--record REC] [--from REC]         сохранить запись эха; преобразовать её"}},
    {"QC_USAGE_WRITE_AS",
     {"qorctl write-as X Y Z D [--password P]    accelerometer zero angles and direction, "
      "radians",
      "qorctl write-as X Y Z D [--password P]    нулевые углы и направление акселерометра, "
      "радианы"}},

    // The help of each command (qorctl COMMAND --help).
    {"QC_HELP_INFO",
     {"Reports whether FILE is a valid data file and why not. --json: the same as one JSON "
      "object.\nExit status 0 valid, 1 invalid, 2 unreadable.",
      "Сообщает, корректен ли FILE, и почему нет. --json: то же одним объектом JSON.\nКод "
      "завершения 0 корректен, 1 некорректен, 2 не читается."}},
    {"QC_HELP_DUMP",
     {"Prints name, type, offset, value, limits and default of every parameter, tab-separated; "
      "--json: a JSON array.",
      "Печатает имя, тип, смещение, значение, пределы и значение по умолчанию каждого "
      "параметра через табуляцию; --json: массив JSON."}},
    {"QC_HELP_GET",
     {"Prints the value of each NAME in order. --names: NAME=VALUE lines; --json: one JSON "
      "object.\nA misspelt name is refused with the closest existing name.",
      "Печатает значение каждого NAME по порядку. --names: строки ИМЯ=ЗНАЧЕНИЕ; --json: один "
      "объект JSON.\nОшибка в имени отклоняется с подсказкой ближайшего имени."}},
    {"QC_HELP_SET",
     {"Sets each NAME=VALUE and saves FILE (or OUT with -o). Integers may be hexadecimal "
      "(0x11).\nA value outside the parameter's limits, or not a finite number, is refused and "
      "nothing is written;\n--clamp stores the nearest limit instead and says so.",
      "Задаёт каждое ИМЯ=ЗНАЧЕНИЕ и сохраняет FILE (или OUT при -o). Целые можно задавать "
      "шестнадцатерично (0x11).\nЗначение вне пределов параметра или не конечное число "
      "отклоняется, ничего не записывается;\n--clamp сохраняет ближайший предел и сообщает об "
      "этом."}},
    {"QC_HELP_NEW",
     {"Writes FILE with every parameter at its default, layout 2.10 unless --layout 2.04.",
      "Записывает FILE со значениями по умолчанию, раскладка 2.10, если не задано --layout "
      "2.04."}},
    {"QC_HELP_CONVERT",
     {"Converts IN to the newest layout and writes OUT; IN stays as it is.",
      "Преобразует IN в новейшую раскладку и записывает OUT; IN не меняется."}},
    {"QC_HELP_DIFF",
     {"Prints name, value in A and value in B of each parameter that differs, both files in the "
      "newest layout;\n--json: a JSON array. Exit status 0 same, 1 different.",
      "Печатает имя, значение в A и значение в B для различающихся параметров, оба файла в "
      "новейшей раскладке;\n--json: массив JSON. Код завершения 0 совпадают, 1 различаются."}},
    {"QC_HELP_PORTS",
     {"Lists each COM name with its device file. A USB serial adapter seen for the first time "
      "gets its number here,\nas in the utility's settings dialog. --json: a JSON array.",
      "Перечисляет имена COM с файлами устройств. Новый USB-адаптер получает здесь свой номер, "
      "как в диалоге настроек утилиты.\n--json: массив JSON."}},
    {"QC_HELP_STATUS",
     {"Reads the sensor's serial number, firmware, configuration identification with write "
      "counters and times,\nlayout version, status and error, level, temperature and echo time; "
      "the sensor keeps measuring.\n--json: one JSON object. Device options as for read.",
      "Читает серийный номер, прошивку, идентификацию конфигурации со счётчиками и временем "
      "записей,\nверсию раскладки, состояние и ошибку, уровень, температуру и время эха; датчик "
      "продолжает измерять.\n--json: один объект JSON. Параметры связи как у read."}},
    {"QC_HELP_READ",
     {"Reads the sensor's configuration memory into FILE.\n"
      "--port COMn, a number or a device path; --baud B; --addr A (1 .. 247); --wait S: how "
      "long to wait\nfor a silent sensor, 0 .. 30 seconds (30); --timeout MS: how long one "
      "reply may take,\n100 .. 60000 ms (1000). Without them the utility's settings apply.",
      "Читает память конфигурации датчика в FILE.\n"
      "--port COMn, номер или путь к устройству; --baud B; --addr A (1 .. 247); --wait S: "
      "сколько ждать\nмолчащий датчик, 0 .. 30 секунд (30); --timeout MS: сколько ждать один "
      "ответ,\n100 .. 60000 мс (1000). Без них действуют настройки утилиты."}},
    {"QC_HELP_WRITE",
     {"Writes FILE into the sensor. The password: --password P, --password-file F (its first "
      "line),\nQOR_PASSWORD, or asked on the terminal. A file with a value that is not a finite "
      "number is refused;\na file of an older layout than the sensor's is refused unless "
      "--force (qorctl convert makes it current).\n--backup DIR first saves the sensor's "
      "configuration as DIR/<serial>-<date>-<time>.data;\n--dry-run only prints the parameters "
      "the write would change (as diff: sensor, FILE; --json) and writes nothing;\n--verify "
      "reads the sensor back and fails (status 3) unless every parameter equals FILE's.\n"
      "Device options as for read.",
      "Записывает FILE в датчик. Пароль: --password P, --password-file F (первая строка),\n"
      "QOR_PASSWORD или запрос в терминале. Файл с не конечным значением отклоняется;\nфайл "
      "более старой раскладки, чем в датчике, отклоняется без --force (qorctl convert обновит "
      "его).\n--backup DIR сначала сохраняет конфигурацию датчика в "
      "DIR/<серийный номер>-<дата>-<время>.data;\n--dry-run только выводит параметры, которые "
      "изменит запись (как diff: датчик, FILE; --json), и ничего не пишет;\n--verify читает "
      "датчик после записи и завершается с ошибкой (код 3), если хоть один параметр отличается "
      "от FILE.\nПараметры связи как у read."}},
    {"QC_HELP_OSC",
     {"Streams oscilloscope frames as CSV rows to stdout or --csv FILE, each written as it "
      "arrives,\nuntil --frames N or Ctrl+C. Each row: frame number, elapsed_ms since the "
      "start, the measurements\nand the samples. FILE takes its name when the stream ends "
      "(also after Ctrl+C); the last line\non stderr tells how many frames arrived. --period, "
      "--offset, --power: the stream's control values.\nDevice options as for read.\n"
      "--record REC also keeps the frames as they came, with their times and the sensor's "
      "identity,\nin the echo recording REC; without --csv no rows are printed then. "
      "--from REC converts\na recording into the same CSV without a sensor; "
      "qor-sensor-sim --replay REC plays it back.",
      "Передаёт кадры осциллографа строками CSV в stdout или --csv FILE, каждый по прибытии,\n"
      "до --frames N или Ctrl+C. Строка: номер кадра, elapsed_ms от начала, измерения\nи "
      "отсчёты. FILE получает своё имя по окончании потока (и после Ctrl+C); последняя строка\n"
      "в stderr сообщает число кадров. --period, --offset, --power: управление потоком.\n"
      "Параметры связи как у read.\n"
      "--record REC дополнительно сохраняет кадры в том виде, в каком они пришли, с их "
      "временем\nи данными датчика, в запись эха REC; без --csv строки тогда не выводятся. --from "
      "REC преобразует запись в такой "
      "же CSV\nбез датчика; qor-sensor-sim --replay REC воспроизводит её."}},
    {"QC_HELP_WRITE_AS",
     {"Writes the accelerometer zero angles X, Y, Z and the direction D, in radians, each "
      "within -10 .. 10.\nPassword and device options as for write.",
      "Записывает нулевые углы акселерометра X, Y, Z и направление D в радианах, каждое в "
      "пределах -10 .. 10.\nПароль и параметры связи как у write."}},
    {"QC_HELP_NOTES",
     {"Options may stand before or after file names and before the command; qorctl COMMAND "
      "--help explains\na command's options.\n"
      "Files are replaced only once the new file is complete; on error nothing is written. A "
      "device, a pipe,\n/dev/stdout or - (standard output) is written directly. --json: a "
      "failure is one error object on stdout.\n"
      "Device commands take --port, --baud, --addr, --wait and --timeout; without them the "
      "utility's settings apply.\n"
      "qorctl --version prints the version. --lang en|ru (before or after the command) chooses "
      "the language;\nwithout it the utility's settings do.\n"
      "Exit status: 0 success, 1 info found the file invalid or diff found differences,\n"
      "2 bad input (nothing done), 3 the port or the line failed, 4 no answer from the sensor,\n"
      "5 the sensor refused (password, command, store), 6 and 7 write: the line failed after the\n"
      "store was acknowledged (6) or sent (7); stopped by a signal: 128 + its number\n"
      "(130 Ctrl+C, 143 SIGTERM, 129 SIGHUP), with every file finished and the sensor "
      "returned to normal.",
      "Параметры можно указывать до или после имён файлов и перед командой; qorctl КОМАНДА "
      "--help объясняет\nпараметры команды.\n"
      "Файл заменяется только после полной записи нового; при ошибке ничего не записывается. "
      "Устройство,\nканал, /dev/stdout или - (стандартный вывод) записываются напрямую. --json: "
      "ошибка — один объект error в stdout.\n"
      "Команды датчика принимают --port, --baud, --addr, --wait и --timeout; без них действуют "
      "настройки утилиты.\n"
      "qorctl --version печатает версию. --lang en|ru (до или после команды) выбирает язык;\n"
      "без него язык берётся из настроек утилиты.\n"
      "Код завершения: 0 успех, 1 info нашла файл некорректным или diff нашла различия,\n"
      "2 неверный ввод (ничего не сделано), 3 сбой порта или линии, 4 датчик не отвечает,\n"
      "5 датчик отказал (пароль, команда, сохранение), 6 и 7 write: линия отказала после того,\n"
      "как датчик подтвердил сохранение (6) или команда ушла (7); остановлено сигналом: 128 + его "
      "номер\n"
      "(130 Ctrl+C, 143 SIGTERM, 129 SIGHUP), все файлы дописаны, датчик возвращён в рабочий "
      "режим."}},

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
    {"QC_ERR_BAD_LANG",
     {"--lang %1: the languages are en (English) and ru (Russian)",
      "--lang %1: языки — en (английский) и ru (русский)"}},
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
    {"QC_ERR_NO_VALUE", {"%1: no value given", "%1: значение не указано"}},
    {"QC_ERR_NOT_INTEGER",
     {"%1: %2 is not a whole number (%1 is %3)",
      "%1: %2 не является целым числом (%1 имеет тип %3)"}},
    {"QC_ERR_NOT_FINITE",
     {"%1: %2 is not a finite number; nothing written",
      "%1: %2 не является конечным числом; ничего не записано"}},
    {"QC_ERR_OUT_OF_LIMITS",
     {"%1: %2 is outside the limits %3 .. %4; nothing written (--clamp stores the nearest limit)",
      "%1: %2 вне пределов %3 .. %4; ничего не записано (--clamp сохраняет ближайший предел)"}},
    {"QC_DID_YOU_MEAN", {"did you mean %1?", "возможно, имелось в виду %1?"}},
    {"QC_ERR_OUT_OF_TYPE",
     {"%1: %2 does not fit %3 (%4 .. %5)", "%1: %2 не помещается в %3 (%4 .. %5)"}},
    {"QC_ERR_ALREADY_NEWEST",
     {"the file already has the newest layout %1", "файл уже имеет новейшую раскладку %1"}},
    // Errors of the device commands.
    {"QC_ERR_BAD_PORT",
     {"%1 is not a serial port (COM1 .. COM%2 in any case, the number alone, or a device path "
      "such as /dev/ttyUSB0; qorctl ports lists them) nor a network port (tcp://HOST:PORT, "
      "rtu+tcp://HOST:PORT)",
      "%1 не является последовательным портом (COM1 .. COM%2 в любом регистре, только номер или "
      "путь к устройству, например /dev/ttyUSB0; список: qorctl ports) или сетевым портом "
      "(tcp://УЗЕЛ:ПОРТ, rtu+tcp://УЗЕЛ:ПОРТ)"}},
    {"QC_NOTE_NET_SLOW",
     {"over %1 the reply time-out was %2 ms and the measured round trip %3 ms: a slow gateway "
      "or VPN may need a longer --timeout",
      "через %1 время ожидания ответа было %2 мс, измеренное время передачи туда и обратно "
      "%3 мс: для медленного шлюза или VPN может понадобиться больший --timeout"}},
    {"QC_ERR_BAD_VALUE",
     {"%1: %2 is not a whole number from %3 to %4", "%1: %2 не является целым числом от %3 до %4"}},
    {"QC_ERR_PORT_OPEN", {"%1 (%2) cannot be opened: %3", "не удаётся открыть %1 (%2): %3"}},
    {"QC_ERR_PASSWORD_TWICE",
     {"give the password either with --password or with --password-file",
      "пароль задаётся либо --password, либо --password-file"}},
    {"QC_ERR_PASSWORD_FILE",
     {"%1: the password file cannot be read: %2", "%1: не удаётся прочитать файл пароля: %2"}},
    {"QC_ERR_PACE_VALUE",
     {"--pace: %1 is not line or timer", "--pace: %1 не является line или timer"}},
    {"QC_ERR_ECHO_VALUE",
     {"--echo: %1 is not on, off or auto", "--echo: %1 не является on, off или auto"}},
    {"QC_ERR_RS485_VALUE",
     {"--rs485: %1 is not on, off or BEFORE,AFTER (milliseconds, each from 0 to 100)",
      "--rs485: %1 не является on, off или ДО,ПОСЛЕ (миллисекунды, каждое от 0 до 100)"}},
    {"QC_ERR_RS485",
     {"%1 (%2) cannot be put into RS-485 mode: %3; a pseudo-terminal, and a USB adapter "
      "that switches its transmitter itself, have no such mode: leave --rs485 off for them",
      "%1 (%2) не удаётся перевести в режим RS-485: %3; у псевдотерминала и у USB-адаптера, "
      "который сам переключает передатчик, такого режима нет: для них не задавайте --rs485"}},
    {"QC_FAIL_ECHO",
     {"the line to the sensor on %1 failed: %2 (is --echo, or the echo of the settings, "
      "right for this converter?)",
      "сбой линии связи с датчиком на %1: %2 (верно ли задан --echo или эхо в настройках "
      "для этого преобразователя?)"}},
    {"QC_SCAN_NOT_SCANNED",
     {"%1: not scanned to its end (%2 of %3 probes): the scan stopped at the first sensor found",
      "%1: сканирование не завершено (%2 из %3 запросов): оно остановлено на первом найденном "
      "датчике"}},
    {"QC_NOTE_ECHO_FOUND",
     {"the line echoes every request; the echoes are skipped (--echo auto)",
      "линия возвращает каждый запрос; эхо пропускается (--echo auto)"}},
    {"QC_WARN_PASSWORD_ARG",
     {"warning: a password given with --password can be seen by every user of this machine in "
      "the process list; use --password-file F or QOR_PASSWORD",
      "предупреждение: пароль, заданный через --password, виден всем пользователям этой машины "
      "в списке процессов; используйте --password-file F или QOR_PASSWORD"}},
    {"QC_WARN_PASSWORD_FILE_MODE",
     {"warning: the password file %1 can be read by other users (permissions %2); chmod 600 "
      "%1 makes it private",
      "предупреждение: файл пароля %1 доступен для чтения другим пользователям (права %2); "
      "chmod 600 %1 закрывает его"}},
    {"QC_ERR_FILE_NOT_FINITE",
     {"%1: %2 is %3, not a number the sensor can hold; nothing was sent",
      "%1: %2 равно %3, датчик не может хранить такое значение; ничего не отправлено"}},
    {"QC_ERR_FILE_OLDER",
     {"%1 has layout %2 but the sensor holds %3: writing it would lose the newer parameters; "
      "nothing was written (qorctl convert %1 -o NEW makes it %3; --force writes it anyway)",
      "%1 имеет раскладку %2, а датчик хранит %3: запись потеряет новые параметры; ничего не "
      "записано (qorctl convert %1 -o NEW преобразует файл в %3; --force записывает всё равно)"}},
    {"QC_ERR_AS_LIMITS",
     {"%1: %2 is outside the limits %3 .. %4 (radians); nothing was sent",
      "%1: %2 вне пределов %3 .. %4 (радианы); ничего не отправлено"}},
    // What a device command talks to, and how it failed. %1 of the failures is QC_TARGET.
    {"QC_TARGET", {"%1 (%2), %3 8N1, address %4", "%1 (%2), %3 8N1, адрес %4"}},
    {"QC_TALKING_TO", {"Sensor: %1", "Датчик: %1"}},
    {"QC_FAIL_NO_ANSWER",
     {"no answer from a sensor on %1; check the port, the baud rate and the address",
      "нет ответа от датчика на %1; проверьте порт, скорость и адрес"}},
    {"QC_FAIL_GARBLED",
     {"the line to the sensor on %1 failed: an answer was missing or garbled (check the "
      "wiring and the baud rate)",
      "сбой линии связи с датчиком на %1: ответ потерян или искажён (проверьте проводку и "
      "скорость)"}},
    {"QC_FAIL_STORE_REFUSED",
     {"the sensor refused to store the configuration (its error %2); its memory is unchanged",
      "датчик отказался сохранить конфигурацию (его ошибка %2); память датчика не изменена"}},
    {"QC_FAIL_COMMAND_REFUSED",
     {"the sensor refused the command (its error %2)", "датчик отклонил команду (его ошибка %2)"}},
    {"QC_FAIL_AS_REFUSED",
     {"the sensor refused the accelerometer data (its error %2)",
      "датчик отклонил данные акселерометра (его ошибка %2)"}},
    {"QC_FAIL_PASSWORD_REFUSED", {"the sensor refused the password", "датчик не принял пароль"}},
    {"QC_FAIL_NO_PASSWORD",
     {"the sensor asks for a password and none was given (--password, --password-file or "
      "QOR_PASSWORD)",
      "датчик требует пароль, а он не задан (--password, --password-file или QOR_PASSWORD)"}},
    {"QC_FAIL_SENSOR_FAILED",
     {"the sensor on %1 answers with status 0: its last command failed (its error %2, %3), and "
      "it takes no new operation until it is restarted; power it off and on (qorctl status "
      "shows its state)",
      "датчик на %1 отвечает с состоянием 0: его последняя команда не выполнена (его ошибка "
      "%2, %3), и он не начнёт новую операцию, пока его не перезапустят; выключите и снова "
      "включите его питание (состояние показывает qorctl status)"}},
    {"QC_FAIL_STEP_REFUSED",
     {"the sensor refused %1 (its error %2, %3)", "датчик отклонил %1 (его ошибка %2, %3)"}},
    {"QC_FAIL_RESTART_REFUSED",
     {"the sensor refused the restart (its error %1, %2); it reports status 0 and takes no new "
      "operation until it is powered off and on",
      "датчик отклонил перезапуск (его ошибка %1, %2); он сообщает состояние 0 и не начнёт "
      "новую операцию, пока его питание не выключат и не включат снова"}},
    {"QC_STEP_STORE", {"the store", "сохранение"}},
    {"QC_STEP_CONFIG", {"the configuration state", "режим конфигурирования"}},
    {"QC_STEP_OSC", {"the oscilloscope mode", "режим осциллографа"}},
    {"QC_STEP_RELOAD", {"the reload of its configuration", "перезагрузку конфигурации"}},
    {"QC_STEP_AUTH", {"the authorization", "авторизацию"}},
    {"QC_STEP_AS", {"the accelerometer data", "данные акселерометра"}},
    {"QC_STEP_COMMAND", {"the command", "команду"}},
    // The sensor's Error byte when its Status is 0.
    {"QC_DEVERR_AUTH", {"a missing authorization", "нет авторизации"}},
    {"QC_DEVERR_AS_DATA", {"bad accelerometer data", "неверные данные акселерометра"}},
    {"QC_DEVERR_OWN", {"the sensor's own code", "собственный код датчика"}},
    {"QC_FAIL_CANCELLED", {"cancelled by the user", "отменено пользователем"}},
    {"QC_FAIL_SIGNAL", {"stopped by %1", "остановлено сигналом %1"}},
    {"QC_LINE_CHANGE",
     {"after the write the sensor will answer at address %1, %2 baud (now address %3, %4 baud)",
      "после записи датчик будет отвечать по адресу %1 на скорости %2 бод (сейчас адрес %3, "
      "%4 бод)"}},
    // What a failed write left in the sensor's memory.
    {"QC_STORE_NOTHING",
     {"nothing was stored; the sensor's memory is unchanged",
      "ничего не сохранено; память датчика не изменилась"}},
    {"QC_STORE_UNCONFIRMED",
     {"the store command went out but its answer was lost: the sensor may hold the new "
      "configuration; check it with `qorctl read`",
      "команда сохранения отправлена, но ответ на неё потерян: датчик может хранить новую "
      "конфигурацию; проверьте её командой `qorctl read`"}},
    {"QC_STORE_ACKNOWLEDGED",
     {"the sensor acknowledged the store; check it with `qorctl read`",
      "датчик подтвердил сохранение; проверьте его командой `qorctl read`"}},
    {"QC_STORE_BACKUP",
     {"its configuration from before is in %1", "его прежняя конфигурация сохранена в %1"}},
    // The state qorctl leaves the sensor in when it had to return it to normal itself.
    {"QC_STATE_NORMAL",
     {"the sensor was returned to normal operation", "датчик возвращён в рабочий режим"}},
    {"QC_STATE_LEFT_CONFIG",
     {"the sensor did not answer the restart and was left in its configuration state; it "
      "returns to normal when it is restarted or powered off (qorctl status shows its state)",
      "датчик не ответил на перезапуск и остался в режиме конфигурирования; он вернётся в "
      "рабочий режим после перезапуска или выключения питания (состояние показывает qorctl "
      "status)"}},
    {"QC_STATE_LEFT_OSC",
     {"the sensor did not answer the restart and was left in its oscilloscope mode; it "
      "returns to normal when it is restarted or powered off (qorctl status shows its state)",
      "датчик не ответил на перезапуск и остался в режиме осциллографа; он вернётся в "
      "рабочий режим после перезапуска или выключения питания (состояние показывает qorctl "
      "status)"}},
    {"QC_FAIL_MODULE", {"%3 (error %4)", "%3 (ошибка %4)"}},
    // Notes on stderr.
    {"QC_NOTE_SETTINGS_MISSING",
     {"no settings file %1; the defaults apply", "файл настроек %1 не найден; действуют значения "
                                                 "по умолчанию"}},
    {"QC_NOTE_SETTINGS_DAMAGED",
     {"the settings file %1 is damaged and is ignored; the defaults apply",
      "файл настроек %1 повреждён и не используется; действуют значения по умолчанию"}},
    {"QC_NOTE_DEFAULT_PORT",
     {"no --port given: %1 from the settings", "--port не задан: %1 из настроек"}},
    {"QC_NOTE_NO_PORTS", {"no serial ports found", "последовательные порты не найдены"}},
    // write --backup, --dry-run, --verify.
    {"QC_BACKUP_SAVED",
     {"the sensor's configuration saved as %1", "конфигурация датчика сохранена в %1"}},
    {"QC_DRY_RUN_DONE",
     {"dry run: %1 parameters would change; nothing was written",
      "пробный запуск: изменится параметров: %1; ничего не записано"}},
    {"QC_DRY_RUN_SAME",
     {"dry run: nothing would change; nothing was written",
      "пробный запуск: ничего не изменится; ничего не записано"}},
    {"QC_VERIFY_OK",
     {"verified: every parameter in the sensor equals the file's",
      "проверено: все параметры в датчике равны параметрам файла"}},
    {"QC_VERIFY_FAILED",
     {"verify failed: %1 parameters in the sensor differ from %2 after the write",
      "проверка не пройдена: после записи параметров в датчике, отличных от %2: %1"}},
    {"QC_ERR_SENSOR_IMAGE",
     {"the sensor's configuration %1 is not a valid image: %2",
      "конфигурация датчика %1 не является допустимым образом: %2"}},
    {"QC_WHAT_BEFORE", {"before the write", "до записи"}},
    {"QC_WHAT_AFTER", {"after the write", "после записи"}},
    {"QC_OSC_DONE", {"%1 frames received, none lost", "получено кадров: %1, потерянных нет"}},
    {"QC_STDOUT", {"standard output", "стандартный вывод"}},
    {"QC_OSC_STDOUT_CLOSED",
     {"standard output was closed by its reader; the stream ended",
      "стандартный вывод закрыт читающей программой; поток завершён"}},
    {"QC_OSC_BROKEN",
     {"%1 frames received; the stream broke off and the frame asked for next was lost",
      "получено кадров: %1; поток прервался, следующий запрошенный кадр потерян"}},
    // The report of status.
    {"QC_ST_SERIAL", {"Serial number", "Серийный номер"}},
    {"QC_ST_FIRMWARE", {"Firmware", "Прошивка"}},
    {"QC_ST_FW_WRITES", {"Firmware writes, last", "Записей прошивки, последняя"}},
    {"QC_ST_CONFIG", {"Configuration identification", "Идентификация конфигурации"}},
    {"QC_ST_CF_WRITES", {"Configuration writes, last", "Записей конфигурации, последняя"}},
    {"QC_ST_STATUS", {"Status", "Состояние"}},
    {"QC_ST_ERROR", {"error", "ошибка"}},
    {"QC_ST_FAILED", {"the last command failed: %1", "последняя команда не выполнена: %1"}},
    {"QC_ST_LEVEL", {"Level", "Уровень"}},
    {"QC_ST_TEMPERATURE", {"Temperature", "Температура"}},
    {"QC_ST_ECHO", {"Echo time", "Время эха"}},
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
    // qorctl scan. %1 of the results is QC_TARGET.
    {"QC_USAGE_SCAN",
     {"qorctl scan [--port P,...] [--baud B,...] every sensor that answers, at any rate and "
      "address\n"
      "      [--addr A,FROM-TO] [--first] [--json]  (rates of the settings list, addresses 1-246)",
      "qorctl scan [--port P,...] [--baud B,...] все отвечающие датчики на любой скорости и любом "
      "адресе\n"
      "      [--addr A,FROM-TO] [--first] [--json]  (скорости из списка настроек, адреса 1-246)"}},
    {"QC_HELP_SCAN",
     {"Finds every device that answers: each port, each baud rate and each address is probed "
      "with one\nread of an identification register, most likely first (the settings' rate and "
      "address, 19200,\naddress 1, then the faster rates before the slower). A device that answers "
      "is asked for its serial number, "
      "firmware and configuration\nversion. Nothing is written to any device.\n"
      "--port: ports to scan (COMn, a number or a device path), repeated or separated by "
      "commas, or all\n(every port present); the settings' port without it. Several ports are "
      "scanned at the same time.\n--baud: rates separated by commas, or all (the settings list, "
      "the default). --addr: addresses\nand ranges separated by commas (5,37,100-110) within "
      "1 .. 247 (1-246). --first: stop at the\nfirst sensor. --json: one JSON array at the end. "
      "--echo on|off|auto: whether the line\nhands every request back (the settings' value "
      "without it).\n"
      "Exit status 0 when a device answered, 4 when none did, 3 when a "
      "port failed, 130 after Ctrl+C (143 SIGTERM, 129 SIGHUP).",
      "Находит все отвечающие устройства: каждый порт, каждая скорость и каждый адрес "
      "проверяются\nодним чтением регистра идентификации, сначала самые вероятные (скорость и "
      "адрес из настроек,\n19200, адрес 1, затем быстрые скорости раньше медленных). У ответившего "
      "устройства читаются серийный номер, "
      "прошивка и версия\nконфигурации. В устройства ничего не записывается.\n"
      "--port: порты (COMn, номер или путь к устройству), параметр повторяется или порты "
      "идут через запятую,\nили all (все имеющиеся порты); без него — порт из настроек. Несколько "
      "портов проверяются одновременно.\n--baud: скорости через запятую или all (список "
      "настроек, по умолчанию). --addr: адреса\nи диапазоны через запятую (5,37,100-110) в "
      "пределах 1 .. 247 (1-246). --first: остановиться на\nпервом датчике. --json: один массив "
      "JSON в конце. --echo on|off|auto: возвращает ли\nлиния каждый запрос (без него — значение "
      "настроек).\nКод возврата 0, если устройство ответило, 4, если никто не ответил, 3 при "
      "отказе порта, 130 после Ctrl+C (143 SIGTERM, 129 SIGHUP)."}},
    {"QC_SCAN_SENSOR",
     {"%1: serial number %2, firmware %3, configuration %4",
      "%1: серийный номер %2, прошивка %3, конфигурация %4"}},
    {"QC_SCAN_NO_ID",
     {"%1: a device answers, but its identification could not be read",
      "%1: устройство отвечает, но его идентификацию прочитать не удалось"}},
    {"QC_SCAN_FOREIGN",
     {"%1: a device with the identification %2 answers; not a QOR sensor",
      "%1: отвечает устройство с идентификацией %2; это не датчик QOR"}},
    {"QC_SCAN_EXCEPTION",
     {"%1: a device answers with exception %2; not a QOR sensor",
      "%1: устройство отвечает исключением %2; это не датчик QOR"}},
    {"QC_SCAN_GARBLED", {"%1: garbled answer", "%1: искажённый ответ"}},
    {"QC_SCAN_GARBLED_AT",
     {"%1, %2 baud, addresses %3: garbled answers (another device, a wrong line setting or "
      "noise)",
      "%1, %2 бод, адреса %3: искажённые ответы (другое устройство, неверные настройки линии "
      "или помехи)"}},
    {"QC_SCAN_PLAN",
     {"Scanning %1 (%2): %3 baud, addresses %4; about %5 s if nothing answers",
      "Поиск на %1 (%2): %3 бод, адреса %4; около %5 с, если никто не ответит"}},
    {"QC_SCAN_RATE",
     {"%1: %2 baud, %3 addresses (%4 of %5 probes done)",
      "%1: %2 бод, адресов: %3 (выполнено проб: %4 из %5)"}},
    {"QC_SCAN_PROGRESS", {"%1, %2 baud, address %3 (%4 of %5)", "%1, %2 бод, адрес %3 (%4 из %5)"}},
    {"QC_SCAN_DONE", {"%1 found, %2 requests, %3 s", "найдено: %1, запросов: %2, %3 с"}},
    {"QC_SCAN_RATE_REFUSED",
     {"%1 does not take %2 baud; that rate is skipped",
      "%1 не поддерживает скорость %2; она пропущена"}},
    {"QC_SCAN_PORT_FAILED",
     {"%1 (%2) failed during the scan: %3", "отказ %1 (%2) во время поиска: %3"}},
    {"QC_ERR_SCAN_RATES",
     {"--baud: %1 is neither all nor baud rates from %2 to %3 separated by commas",
      "--baud: %1 не является ни all, ни списком скоростей от %2 до %3 через запятую"}},
    {"QC_ERR_SCAN_RANGE",
     {"--addr: %1 is neither an address nor a range FROM-TO within %2 .. %3",
      "--addr: %1 не является ни адресом, ни диапазоном FROM-TO в пределах %2 .. %3"}},

    // The line trace and statistics of the device commands (--trace FILE, --stats).
    {"QC_HELP_TRACE",
     {"--trace FILE: one line per Modbus frame (time in ms, TX or RX, request, attempt, "
      "verdict,\nbytes) and a summary at the end; --stats: the summary on stderr. Both for "
      "every command\nthat talks to the sensor. The password's bytes are shown as **.\n"
      "--echo on|off|auto: whether the line hands every request back before its reply (a "
      "two-wire RS-485\nconverter); --rs485 on|off|BEFORE,AFTER: the port's RS-485 mode, RTS "
      "switching the transmitter,\nwith its delays in ms; --pace line|timer: each command as "
      "soon as the line allows,\nor one per 100 ms step (a sensor that misses fast requests; "
      "the line pace falls back to\nit by itself after a failed reply). Without them the "
      "utility's settings apply.",
      "--trace FILE: по строке на каждый кадр Modbus (время в мс, TX или RX, запрос, попытка, "
      "итог,\nбайты) и сводка в конце; --stats: сводка в stderr. Оба для каждой команды,\n"
      "работающей с датчиком. Байты пароля показаны как **.\n"
      "--echo on|off|auto: возвращает ли линия каждый запрос перед ответом (двухпроводный "
      "преобразователь\nRS-485); --rs485 on|off|ДО,ПОСЛЕ: режим RS-485 порта, RTS включает "
      "передатчик,\nс задержками в мс; --pace line|timer: каждая команда, как только "
      "позволяет линия,\nили по одной за шаг 100 мс (датчик, не успевающий за запросами; "
      "темп линии сам переходит\nна шаги после неудачного ответа). Без них действуют "
      "настройки утилиты."}},
    {"QC_STATS_TITLE", {"Line statistics:", "Статистика обмена:"}},
    {"QC_STATS_PACE",
     {"pace: fell back from the line's pace to 100 ms steps after a failed reply (%1 time(s))",
      "темп: переход с темпа линии на шаги 100 мс после неудачного ответа (раз: %1)"}},
    {"QC_STATS_COUNTS",
     {"requests %1, retries %2, time-outs %3, CRC errors %4, exception replies %5, other bad "
      "replies %6",
      "запросов %1, повторов %2, тайм-аутов %3, ошибок CRC %4, ответов с исключением %5, "
      "прочих неверных ответов %6"}},
    {"QC_STATS_ROUND_TRIP",
     {"round trip: median %1 ms, maximum %2 ms (%3 replies)",
      "время ответа: медиана %1 мс, максимум %2 мс (ответов: %3)"}},
    {"QC_STATS_NO_REPLY", {"round trip: no reply came", "время ответа: ответов не было"}},
    {"QC_STATS_STRAY",
     {"stray bytes dropped %1, replies re-synchronised %2",
      "отброшено посторонних байтов %1, ответов найдено после них %2"}},
    {"QC_TRACE_SAVED", {"line trace saved as %1", "трассировка обмена сохранена в %1"}},
    {"QC_ERR_TRACE_OPEN",
     {"%1: the line trace cannot be written: %2; nothing was sent",
      "%1: трассировку обмена записать нельзя: %2; ничего не отправлено"}},
    {"QC_ERR_TRACE_WRITE",
     {"%1: the line trace could not be written: %2; no trace file was left (the command "
      "itself ran to its end)",
      "%1: трассировку обмена записать не удалось: %2; файл трассировки не оставлен (сама "
      "команда выполнена до конца)"}},
    {"QC_ERR_TRACE_SAME",
     {"--trace %1 names the same file as %2; nothing was sent",
      "--trace %1 указывает на тот же файл, что и %2; ничего не отправлено"}},

    // osc --record and --from: echo recordings.
    {"QC_ERR_FROM_OPTION",
     {"%1 needs a sensor; osc --from converts a recording without one",
      "%1 требует датчика; osc --from преобразует запись без него"}},
    {"QC_ERR_SAME_FILE",
     {"%1 and %2 both name %3; one would overwrite the other",
      "%1 и %2 указывают на один файл %3; один затёр бы другой"}},
    {"QC_REC_SAVED",
     {"echo recording saved as %1 (%2 frames)", "запись эха сохранена в %1 (кадров: %2)"}},
    {"QC_REC_FROM",
     {"%1: recorded %2 from sensor %3, firmware %4", "%1: записано %2 с датчика %3, прошивка %4"}},
    {"QC_REC_CONVERTED", {"%1 frames converted from %2", "преобразовано кадров: %1 из %2"}},
    {"QC_REC_DAMAGED",
     {"%1: %2; the frames before it were converted (%3)",
      "%1: %2; кадры до повреждения преобразованы (%3)"}},

    // site: the sensors of one line together.
    {"QC_USAGE_SITE",
     {"qorctl site scan|backup|diff|set ...     a line of sensors at once (qorctl site --help)",
      "qorctl site scan|backup|diff|set ...     все датчики линии сразу (qorctl site --help)"}},
    {"QC_HELP_SITE",
     {"  qorctl site scan --port P [--baud B,...] [--addr A,FROM-TO] -o SITE\n"
      "  qorctl site backup SITE DIR\n"
      "  qorctl site diff SITE|DIR REFERENCE [--only NAME,...] [--json|--csv]\n"
      "  qorctl site set SITE NAME=VALUE... [--addr A,FROM-TO] [--dry-run] [--backup DIR]\n"
      "        [--verify] [--password P | --password-file F]\n"
      "\n"
      "The sensors of one line (one port, each at its own address) as a whole.\n"
      "scan: finds every QOR sensor on the port (at the settings' rate unless --baud names\n"
      "others; addresses 1-246 unless --addr names some) and writes the site file SITE (JSON:\n"
      "port, rate, and for each sensor its address, serial number, firmware, layout and\n"
      "configuration counter and time).\n"
      "backup: each sensor's memory into DIR as SERIAL.data, and DIR/index.json (serial number,\n"
      "address, time, checksum; the sensors missing and why). A sensor that does not answer\n"
      "is said and the others go on.\n"
      "diff: every parameter of every sensor that differs from REFERENCE, with the sensor's\n"
      "serial number and address: read from the sensors of SITE, or from the backup folder\n"
      "DIR. Tab-separated lines (SERIAL, ADDRESS, NAME, VALUE, REFERENCE), --csv or --json;\n"
      "--only: just these parameters (Int_MB_Address, each sensor's own, only when named).\n"
      "set: the values on every sensor of SITE (--addr: only these), one sensor at a time,\n"
      "with the steps of qorctl write: --backup DIR saves each sensor's memory first\n"
      "(SERIAL-YYYYMMDD-HHMMSS.data), --dry-run only shows the changes, --verify reads back.\n"
      "Int_MB_Address and Int_UART_Baudrate are refused: qorctl write changes them on one\n"
      "sensor.\n"
      "Before each sensor is used, the device at its address must answer with the site's\n"
      "serial number; otherwise it is left alone. --timeout MS, --wait S and --echo\n"
      "on|off|auto as for read.\n"
      "One line per sensor on standard output says how it ended. Ctrl+C (or SIGTERM,\n"
      "SIGHUP) lets the sensor in hand finish and leaves the rest untouched.\n"
      "Exit status 0 when every sensor succeeded (diff: none differs; 1 when some do), else\n"
      "the status of the first sensor that failed (as its own read or write gives it), 130\n"
      "after Ctrl+C (143 SIGTERM, 129 SIGHUP).",
      "  qorctl site scan --port P [--baud B,...] [--addr A,FROM-TO] -o SITE\n"
      "  qorctl site backup SITE DIR\n"
      "  qorctl site diff SITE|DIR REFERENCE [--only NAME,...] [--json|--csv]\n"
      "  qorctl site set SITE NAME=VALUE... [--addr A,FROM-TO] [--dry-run] [--backup DIR]\n"
      "        [--verify] [--password P | --password-file F]\n"
      "\n"
      "Все датчики одной линии (один порт, у каждого свой адрес) вместе.\n"
      "scan: находит все датчики QOR на порту (на скорости из настроек, если --baud не\n"
      "называет другие; адреса 1-246, если --addr не называет другие) и записывает файл\n"
      "объекта SITE (JSON: порт, скорость и для каждого датчика адрес, серийный номер,\n"
      "прошивка, раскладка, счётчик и время записи конфигурации).\n"
      "backup: память каждого датчика в DIR как SERIAL.data и DIR/index.json (серийный номер,\n"
      "адрес, время, контрольная сумма; каких датчиков нет и почему). Неответивший датчик\n"
      "называется, остальные обрабатываются дальше.\n"
      "diff: все параметры всех датчиков, отличающиеся от REFERENCE, с серийным номером и\n"
      "адресом датчика: прочитанные с датчиков SITE или из папки копий DIR. Строки через\n"
      "табуляцию (SERIAL, ADDRESS, NAME, VALUE, REFERENCE), --csv или --json; --only: только\n"
      "эти параметры (Int_MB_Address, у каждого датчика свой, только если назван).\n"
      "set: значения во все датчики SITE (--addr: только в эти), по одному датчику, с\n"
      "шагами qorctl write: --backup DIR сначала сохраняет память каждого датчика\n"
      "(SERIAL-YYYYMMDD-HHMMSS.data), --dry-run только показывает изменения, --verify\n"
      "читает обратно. Int_MB_Address и Int_UART_Baudrate не принимаются: их меняет qorctl\n"
      "write в одном датчике.\n"
      "Перед работой с датчиком устройство на его адресе должно ответить серийным номером из\n"
      "файла объекта; иначе его не трогают. --timeout MS, --wait S и --echo on|off|auto\n"
      "как у read.\n"
      "По строке на датчик в стандартном выводе: чем закончилось. Ctrl+C (или SIGTERM,\n"
      "SIGHUP) даёт датчику в работе закончить и не трогает остальные.\n"
      "Код завершения 0, если все датчики успешны (diff: ни один не отличается; 1, если\n"
      "отличаются), иначе код первого неуспешного датчика (как у его read или write), 130\n"
      "после Ctrl+C (143 SIGTERM, 129 SIGHUP)."}},
    {"QC_SITE_ERR_COMMAND",
     {"unknown site command: %1 (scan, backup, diff, set)",
      "неизвестная команда site: %1 (scan, backup, diff, set)"}},
    {"QC_SITE_ERR_SCAN_ARGS",
     {"site scan takes -o SITE and no other argument",
      "site scan принимает -o SITE и никаких других аргументов"}},
    {"QC_SITE_ERR_BACKUP_ARGS",
     {"site backup takes SITE and DIR", "site backup принимает SITE и DIR"}},
    {"QC_SITE_ERR_DIFF_ARGS",
     {"site diff takes SITE or DIR and REFERENCE", "site diff принимает SITE или DIR и REFERENCE"}},
    {"QC_SITE_ERR_SET_ARGS",
     {"site set takes SITE and NAME=VALUE...", "site set принимает SITE и NAME=VALUE..."}},
    {"QC_SITE_ERR_ONE_PORT",
     {"a site is one line: name one port", "объект — это одна линия: укажите один порт"}},
    {"QC_SITE_ERR_FILE", {"%1 is no site file: %2", "%1 не файл объекта: %2"}},
    {"QC_SITE_ERR_EMPTY", {"%1 lists no sensor", "в %1 нет ни одного датчика"}},
    {"QC_SITE_ERR_FORMAT", {"--json and --csv exclude each other", "--json и --csv несовместимы"}},
    {"QC_SITE_ERR_WORK_DIR",
     {"cannot create a working folder for the sensors' images",
      "не удаётся создать рабочую папку для образов датчиков"}},
    {"QC_SITE_ERR_LINE",
     {"%1 is a line setting of the site: site set does not change it (qorctl write does, on "
      "one sensor); nothing was sent",
      "%1 — настройка линии объекта: site set её не меняет (это делает qorctl write для одного "
      "датчика); ничего не отправлено"}},
    {"QC_SITE_ERR_NOT_IN_SITE",
     {"address %1 is not in %2; nothing was sent", "адреса %1 нет в %2; ничего не отправлено"}},
    {"QC_SITE_WHO", {"address %1, %2", "адрес %1, %2"}},
    {"QC_SITE_SENSOR", {"sensor %1 of %2: %3", "датчик %1 из %2: %3"}},
    {"QC_SITE_LEFT_OUT",
     {"a device at address %1, %2 baud, is no QOR sensor: left out of the site",
      "устройство по адресу %1, %2 бод, не датчик QOR: в объект не включено"}},
    {"QC_SITE_ADDR_TWICE",
     {"address %1 answers at two rates: only the first is kept",
      "адрес %1 отвечает на двух скоростях: оставлена только первая"}},
    {"QC_SITE_NONE_FOUND",
     {"no QOR sensor found; %1 was not written", "датчики QOR не найдены; %1 не записан"}},
    {"QC_SITE_SAVED",
     {"site file %1 saved (%2 sensors)", "файл объекта %1 сохранён (датчиков: %2)"}},
    {"QC_SITE_NO_ANSWER", {"no answer at its address", "нет ответа по его адресу"}},
    {"QC_SITE_OTHER_SENSOR",
     {"another device answers at its address (serial number %1): left alone",
      "по его адресу отвечает другое устройство (серийный номер %1): не тронуто"}},
    {"QC_SITE_MEMORY_LINE",
     {"its memory names address %1, %2 baud, not the site's: left alone (qorctl write serves it)",
      "в его памяти адрес %1, %2 бод, не как в объекте: не тронуто (для него есть qorctl write)"}},
    {"QC_SITE_BACKED_UP", {"saved as %1", "сохранено в %1"}},
    {"QC_SITE_MISSING", {"missing: %1", "нет копии: %1"}},
    {"QC_SITE_UNCHANGED",
     {"holds these values already; nothing written",
      "уже содержит эти значения; ничего не записано"}},
    {"QC_SITE_WOULD_CHANGE",
     {"would change %1 (dry run: nothing written)",
      "изменилось бы: %1 (пробный запуск: ничего не записано)"}},
    {"QC_SITE_CHANGED", {"changed: %1", "изменено: %1"}},
    {"QC_SITE_CHANGED_VERIFIED", {"changed and verified: %1", "изменено и проверено: %1"}},
    {"QC_SITE_VERIFY_FAILED",
     {"stored, but the read-back differs from what was written",
      "сохранено, но прочитанное обратно отличается от записанного"}},
    {"QC_SITE_NOT_DONE",
     {"not done: stopped before its turn; untouched",
      "не выполнено: остановлено до его очереди; не тронуто"}},
    {"QC_SITE_STOPPED_BEFORE_WRITE",
     {"not done: stopped before the write; nothing stored",
      "не выполнено: остановлено до записи; ничего не сохранено"}},
    {"QC_SITE_FAILED", {"FAILED: %1", "ОШИБКА: %1"}},
    {"QC_SITE_LAYOUTS",
     {"%1: layout %2, the reference %3: not compared",
      "%1: раскладка %2, у образца %3: не сравнивалось"}},
    {"QC_SITE_BACKUP_DONE",
     {"%1 of %2 sensors backed up, %3 failed, %4 not done",
      "сохранено датчиков: %1 из %2, с ошибкой: %3, не выполнено: %4"}},
    {"QC_SITE_SET_DONE",
     {"%1 of %2 sensors done, %3 failed, %4 not done",
      "выполнено датчиков: %1 из %2, с ошибкой: %3, не выполнено: %4"}},
    {"QC_SITE_DRY_DONE",
     {"dry run: %1 of %2 sensors read, %3 failed, %4 not done; nothing written",
      "пробный запуск: прочитано датчиков: %1 из %2, с ошибкой: %3, не выполнено: %4; ничего не "
      "записано"}},
    {"QC_SITE_DIFF_DONE",
     {"%1 sensors compared; %2 differ from the reference in %3 values",
      "сравнено датчиков: %1; отличаются от образца: %2, значений: %3"}},
};
// The one table built from Rows, under the name "qorctl_lang". Both Rows and Table are in the
// unnamed namespace, so no other file can name them and this is the only table made from these
// rows. A new text is added as a row of Rows, with its English and its Russian. It then reaches
// callers through this table without any change here or in QorCtlLang.
const TLangTable Table{"qorctl_lang", Rows};
} // namespace

// Returns a reference to the single Table rather than a copy, so every caller shares the same
// rows. Table has static storage duration, so the reference stays valid for as long as the program
// runs.
const TLangTable& QorCtlLang() {
  return Table;
}

} // namespace qor
