/*
 * Holds the simulated sensor's texts as one constant table. Each row pairs a text ID with its
 * English wording and then its Russian wording, and %1, %2 and %3 in a wording take the values
 * given when the text is shown. The rows fall into the help, the command-line errors with hints
 * that name an option's allowed values, the network notes, the start and run failures, and the
 * notes of the verbose log. The array is wrapped as the table "sensor_sim_lang", and SensorSimLang
 * hands out that one table by reference.
 */
#include "sensor_sim_lang.h"

namespace qor {

namespace {
// %1, %2, ... stand for the values filled in when the text is shown.
constexpr TLangTextRow Rows[] = {
    {"SIM_HELP",
     {"qor-sensor-sim: a simulated QOR level sensor, a Modbus RTU slave on a pseudo-terminal.\n"
      "\n"
      "Usage: qor-sensor-sim [options]\n"
      "\n"
      "Device:\n"
      "  --addr N             Modbus address, 1 to 247, for this run (default: the\n"
      "                       configuration's Int_MB_Address, taken at each restart)\n"
      "  --baud N             normal line speed, 300 to 921600, for this run (default: the\n"
      "                       configuration's Int_UART_Baudrate x 100, taken at each\n"
      "                       restart); the oscilloscope stream is always at 57600\n"
      "  --com N              register as COMn in the ports folder (removed on exit)\n"
      "  --link PATH          make PATH a link to the device (removed on exit)\n"
      "  --memory FILE        keep the configuration memory in this data file\n"
      "                       (created when missing; without it nothing is kept)\n"
      "  --bus N|LIST         serve a line of sensors: the addresses 1 to N, or a list\n"
      "                       (\"3,7,12\", \"1-16\"); each with its own memory (with\n"
      "                       --memory DIR: DIR/ADDR.data), serial number (the --serial\n"
      "                       with the address as its last digits), state, faults and\n"
      "                       oscilloscope stream; only the addressed sensor answers\n"
      "  --layout 2.04|2.10   layout of a new configuration memory (default 2.10)\n"
      "  --password TEXT      password the device asks for (default: none)\n"
      "  --serial TEXT        serial number, at most 20 characters\n"
      "  --level MM           liquid level in millimetres, 0 to 10000 (default 250)\n"
      "  --tilt X,Y           inclination about X and Y in degrees (default 0,0)\n"
      "  --replay FILE        answer the oscilloscope with the frames of an echo recording\n"
      "                       (qorctl osc --record), in their timing, in a loop; the\n"
      "                       sensor's serial number and firmware are the recording's\n"
      "Line:\n"
      "  --wire-time          take as long as a real line at the current baud rate\n"
      "  --any-speed          understand the master at any baud rate\n"
      "  --verbose            one line per request and per reply, in hexadecimal\n"
      "  --echo               send each request back before its reply, as a two-wire\n"
      "                       RS-485 converter that hears its own transmitter\n"
      "  --latency-ms N       deliver the output in bursts every N ms (0 to 255), as a USB\n"
      "                       adapter's latency timer; --jitter-ms J adds up to J ms\n"
      "  --split              send a reply in pieces with gaps inside the frame\n"
      "Network gateway (instead of the pseudo-terminal):\n"
      "  --tcp PORT           serve Modbus TCP (MBAP, the unit id is the address) on\n"
      "                       this TCP port (0: any free one)\n"
      "  --rtu-tcp PORT       serve the RTU frames over TCP, as a transparent serial\n"
      "                       server\n"
      "  --listen ADDR        listen at this address (default 127.0.0.1, the loopback)\n"
      "  --disconnect-rate P  end the connection halfway through a reply with\n"
      "                       probability P (0 to 1)\n"
      "Faults:\n"
      "  --drop-rate P        leave a request unanswered with probability P (0 to 1)\n"
      "  --corrupt-rate P     send a reply with a wrong CRC with probability P\n"
      "  --garbage-rate P     send stray bytes before a reply with probability P\n"
      "  --delay-ms N         answer N milliseconds late\n"
      "  --late-start S       answer nothing for the first S seconds\n"
      "  --min-gap-ms N       ignore a request that comes less than N ms after the last\n"
      "                       reply (a sensor busy with its own work)\n"
      "  --fail-command C:E[@A]  report command C (1 2 3 4 6 7 9) as failed with Error E\n"
      "                       (@A: only by the sensor at address A of a --bus line)\n"
      "  --seed N             seed of the faults and of the signal noise (default: random)\n"
      "  -h, --help           this help\n"
      "\n"
      "Prints \"ready DEVICE [COMn]\" once it answers (DEVICE: tcp://ADDR:PORT or\n"
      "rtu+tcp://ADDR:PORT on a network line); SIGINT or SIGTERM stops it.\n"
      "Exit status: 0 stopped by a signal, 1 failure, 2 wrong command line.",
      "qor-sensor-sim: имитатор датчика уровня QOR, ведомое устройство Modbus RTU на "
      "псевдотерминале.\n"
      "\n"
      "Использование: qor-sensor-sim [параметры]\n"
      "\n"
      "Устройство:\n"
      "  --addr N             адрес Modbus, от 1 до 247, на этот запуск (по умолчанию\n"
      "                       Int_MB_Address из конфигурации, читается при каждом перезапуске)\n"
      "  --baud N             обычная скорость линии, от 300 до 921600, на этот запуск (по\n"
      "                       умолчанию Int_UART_Baudrate x 100 из конфигурации, читается при\n"
      "                       каждом перезапуске); поток осциллографа всегда на 57600\n"
      "  --com N              зарегистрироваться как COMn в папке портов (удаляется при "
      "выходе)\n"
      "  --link PATH          сделать PATH ссылкой на устройство (удаляется при выходе)\n"
      "  --memory FILE        хранить память конфигурации в этом файле данных\n"
      "                       (создаётся, если его нет; без него ничего не сохраняется)\n"
      "  --bus N|LIST         линия из нескольких датчиков: адреса от 1 до N или список\n"
      "                       (\"3,7,12\", \"1-16\"); у каждого своя память (с --memory\n"
      "                       DIR: DIR/ADDR.data), серийный номер (--serial с адресом в\n"
      "                       последних цифрах), состояние, сбои и поток осциллографа;\n"
      "                       отвечает только датчик, к которому обращаются\n"
      "  --layout 2.04|2.10   раскладка новой памяти конфигурации (по умолчанию 2.10)\n"
      "  --password TEXT      пароль, который запрашивает устройство (по умолчанию нет)\n"
      "  --serial TEXT        серийный номер, не более 20 символов\n"
      "  --level MM           уровень жидкости в миллиметрах, от 0 до 10000 (по умолчанию "
      "250)\n"
      "  --tilt X,Y           наклон по осям X и Y в градусах (по умолчанию 0,0)\n"
      "  --replay FILE        отвечать осциллографу кадрами записи эха (qorctl osc\n"
      "                       --record) в их темпе, по кругу; серийный номер и прошивка\n"
      "                       датчика берутся из записи\n"
      "Линия:\n"
      "  --wire-time          отвечать так же долго, как настоящая линия на текущей скорости\n"
      "  --any-speed          понимать ведущее устройство на любой скорости\n"
      "  --verbose            одна строка на каждый запрос и ответ, в шестнадцатеричном виде\n"
      "  --echo               возвращать каждый запрос перед ответом, как двухпроводный\n"
      "                       преобразователь RS-485, слышащий свой передатчик\n"
      "  --latency-ms N       выдавать данные пачками каждые N мс (от 0 до 255), как таймер\n"
      "                       задержки USB-адаптера; --jitter-ms J добавляет до J мс\n"
      "  --split              отправлять ответ частями с паузами внутри кадра\n"
      "Сетевой шлюз (вместо псевдотерминала):\n"
      "  --tcp PORT           Modbus TCP (MBAP, идентификатор устройства - адрес) на этом\n"
      "                       порту TCP (0: любой свободный)\n"
      "  --rtu-tcp PORT       кадры RTU поверх TCP, как прозрачный сервер\n"
      "                       последовательного порта\n"
      "  --listen ADDR        принимать подключения по этому адресу (по умолчанию\n"
      "                       127.0.0.1, только этот компьютер)\n"
      "  --disconnect-rate P  обрывать соединение посреди ответа с вероятностью P\n"
      "                       (от 0 до 1)\n"
      "Сбои:\n"
      "  --drop-rate P        оставить запрос без ответа с вероятностью P (от 0 до 1)\n"
      "  --corrupt-rate P     отправить ответ с неверной CRC с вероятностью P\n"
      "  --garbage-rate P     отправить лишние байты перед ответом с вероятностью P\n"
      "  --delay-ms N         отвечать с задержкой N миллисекунд\n"
      "  --late-start S       ничего не отвечать первые S секунд\n"
      "  --min-gap-ms N       пропускать запрос, пришедший менее чем через N мс после\n"
      "                       последнего ответа (датчик занят своей работой)\n"
      "  --fail-command C:E[@A]  сообщать о неудаче команды C (1 2 3 4 6 7 9) с ошибкой E\n"
      "                       (@A: только датчик с адресом A на линии --bus)\n"
      "  --seed N             начальное значение сбоев и шума сигнала (по умолчанию "
      "случайное)\n"
      "  -h, --help           эта справка\n"
      "\n"
      "Выводит \"ready DEVICE [COMn]\", когда готов отвечать (DEVICE: tcp://ADDR:PORT\n"
      "или rtu+tcp://ADDR:PORT на сетевой линии); SIGINT или SIGTERM останавливают его.\n"
      "Код завершения: 0 остановлен сигналом, 1 сбой, 2 неверная командная строка."}},

    // Errors of the command line.
    {"SIM_ERR_UNKNOWN_OPTION",
     {"unknown option: %1 (qor-sensor-sim --help lists them)",
      "неизвестный параметр: %1 (список параметров: qor-sensor-sim --help)"}},
    {"SIM_ERR_NO_VALUE", {"option %1 needs a value", "параметру %1 нужно значение"}},
    {"SIM_ERR_BAD_VALUE",
     {"%1: %2 is not valid; expected %3", "%1: недопустимое значение %2; ожидается %3"}},
    {"SIM_HINT_ADDR", {"an address from 1 to 247", "адрес от 1 до 247"}},
    {"SIM_HINT_COM", {"a number from 1 to 999", "число от 1 до 999"}},
    {"SIM_HINT_BAUD", {"bits per second from 300 to 921600", "бит в секунду от 300 до 921600"}},
    {"SIM_HINT_LAYOUT", {"2.04 or 2.10", "2.04 или 2.10"}},
    {"SIM_HINT_SERIAL", {"at most 20 characters", "не более 20 символов"}},
    {"SIM_HINT_LEVEL", {"millimetres from 0 to 10000", "миллиметры от 0 до 10000"}},
    {"SIM_HINT_TILT",
     {"X,Y in degrees, each from -90 to 90, a possible position together",
      "X,Y в градусах, каждый от -90 до 90, вместе возможное положение"}},
    {"SIM_HINT_RATE", {"a probability from 0 to 1", "вероятность от 0 до 1"}},
    {"SIM_HINT_DELAY", {"milliseconds from 0 to 60000", "миллисекунды от 0 до 60000"}},
    {"SIM_HINT_BUS",
     {"a number of sensors from 1 to 247, or addresses and ranges separated by commas",
      "число датчиков от 1 до 247 или адреса и диапазоны через запятую"}},
    {"SIM_ERR_BUS_ADDR",
     {"--addr and --bus exclude each other: on a line each sensor has the address --bus gives",
      "--addr и --bus несовместимы: на линии у каждого датчика адрес из --bus"}},
    {"SIM_ERR_BUS_MEMORY",
     {"--memory with --bus names a folder: %1: %2", "--memory с --bus указывает папку: %1: %2"}},
    {"SIM_HINT_LATE", {"seconds from 0 to 3600", "секунды от 0 до 3600"}},
    {"SIM_HINT_FAIL",
     {"CODE:ERROR[@ADDR], CODE one of 1 2 3 4 6 7 9 (or its value 256 512 ...), ERROR from 1 "
      "to 255, ADDR from 1 to 247",
      "КОД:ОШИБКА[@АДРЕС], КОД один из 1 2 3 4 6 7 9 (или его значение 256 512 ...), ОШИБКА от "
      "1 до 255, АДРЕС от 1 до 247"}},
    {"SIM_HINT_LATENCY", {"milliseconds from 0 to 255", "миллисекунды от 0 до 255"}},
    {"SIM_HINT_SEED", {"a whole number from 0 up", "целое число от 0"}},
    {"SIM_HINT_TCP_PORT",
     {"a TCP port from 0 (any free one) to 65535, and only one of --tcp and --rtu-tcp",
      "порт TCP от 0 (любой свободный) до 65535, и только один из --tcp и --rtu-tcp"}},
    {"SIM_HINT_LISTEN", {"an address", "адрес"}},
    {"SIM_ERR_NET_OPTIONS",
     {"--listen needs --tcp or --rtu-tcp, and a network line takes neither --com nor --link",
      "--listen требует --tcp или --rtu-tcp, а сетевая линия не допускает --com и --link"}},
    {"SIM_LOG_CONNECTED", {"a master connected", "подключилось ведущее устройство"}},
    {"SIM_LOG_DISCONNECTED", {"the connection ended", "соединение завершено"}},
    {"SIM_LOG_HANGUP",
     {"the connection ends halfway through the reply", "соединение обрывается посреди ответа"}},
    {"SIM_LOG_NOT_MBAP",
     {"bytes that are no Modbus TCP frame: the connection ends",
      "данные не являются кадром Modbus TCP: соединение завершается"}},
    {"SIM_ERR_NET", {"cannot listen at %1: %2", "не удаётся принимать подключения по %1: %2"}},
    {"SIM_HINT_PATH", {"a file name", "имя файла"}},

    // Failures of the start, each ending the program.
    {"SIM_ERR_REPLAY", {"cannot replay %1: %2", "не удаётся воспроизвести %1: %2"}},
    {"SIM_REPLAY_EMPTY", {"the recording holds no frames", "в записи нет кадров"}},
    {"SIM_ERR_PTY",
     {"cannot create the pseudo-terminal: %1", "не удаётся создать псевдотерминал: %1"}},
    {"SIM_ERR_PORTS_DIR",
     {"cannot create the ports folder %1: %2", "не удаётся создать папку портов %1: %2"}},
    {"SIM_ERR_LINK", {"cannot create the link %1: %2", "не удаётся создать ссылку %1: %2"}},
    {"SIM_ERR_LINK_TAKEN",
     {"%1 already exists; remove it or choose another name",
      "%1 уже существует; удалите его или выберите другое имя"}},
    {"SIM_ERR_LINK_TAKEN_LINK",
     {"%1 already exists as a link to %2; remove it or choose another name",
      "%1 уже существует как ссылка на %2; удалите её или выберите другое имя"}},
    {"SIM_ERR_MEMORY",
     {"cannot use %1 as the configuration memory: %2",
      "не удаётся использовать %1 как память конфигурации: %2"}},
    {"SIM_ERR_SIGNALS",
     {"cannot set up the signal handling: %1", "не удаётся настроить обработку сигналов: %1"}},
    {"SIM_ERR_LINE", {"the pseudo-terminal failed: %1", "сбой псевдотерминала: %1"}},

    // Failures while running; the device reports them as failed commands.
    {"SIM_ERR_MEMORY_SAVE",
     {"cannot save the configuration memory to %1: %2; the command is reported as failed",
      "не удаётся сохранить память конфигурации в %1: %2; команда считается невыполненной"}},

    // Notes of the verbose log, after the request or the reply they concern.
    {"SIM_LOG_DROPPED", {"dropped: not answered", "потерян: без ответа"}},
    {"SIM_LOG_CORRUPTED", {"CRC corrupted", "CRC испорчена"}},
    {"SIM_LOG_GARBAGE", {"%1 stray bytes first", "сначала %1 лишних байт"}},
    {"SIM_LOG_DELAYED", {"delayed %1 ms", "задержка %1 мс"}},
    {"SIM_LOG_LATE", {"late start: not answered yet", "поздний старт: пока без ответа"}},
    {"SIM_LOG_BUSY",
     {"busy: less than %1 ms after the last reply, ignored",
      "занят: менее %1 мс после последнего ответа, пропущен"}},
    {"SIM_LOG_OTHER_ADDR", {"for address %1: not answered", "для адреса %1: без ответа"}},
    {"SIM_LOG_BAD_FRAME", {"damaged frame: not answered", "повреждённый кадр: без ответа"}},
    {"SIM_LOG_BROADCAST",
     {"broadcast: carried out, not answered", "широковещательный: выполнен, без ответа"}},
    {"SIM_LOG_SPEED",
     {"line at %1 baud, master at %2 baud: not understood",
      "линия на %1 бод, ведущее устройство на %2 бод: не понято"}},
    {"SIM_LOG_LINE_CHANGED",
     {"restarted: line at %1 baud, address %2", "перезапуск: линия на %1 бод, адрес %2"}},
    {"SIM_LOG_MODE_OSC",
     {"oscilloscope mode, line at %1 baud", "режим осциллографа, линия на %1 бод"}},
    {"SIM_LOG_MODE_NORMAL", {"normal mode, line at %1 baud", "обычный режим, линия на %1 бод"}},
    {"SIM_LOG_STORED", {"configuration stored (write %1)", "конфигурация сохранена (запись %1)"}},
    {"SIM_LOG_AS_STORED", {"accelerometer data stored", "данные акселерометра сохранены"}},
    {"SIM_LOG_CMD_FAILED",
     {"command %1 failed with Error %2", "команда %1 не выполнена, ошибка %2"}},
};
// Rows and Table both sit in the unnamed namespace, so no other file can reach them, and
// SensorSimLang is the only way in. Both have static storage and last until the program ends, so a
// table that refers to the rows instead of copying them stays valid. A new row needs both
// wordings, English first, with the same placeholders in each. For example, SIM_ERR_BAD_VALUE with
// --addr, 0 and the SIM_HINT_ADDR text reads "--addr: 0 is not valid; expected an address from 1
// to 247", and the Russian wording takes the same three values.
const TLangTable Table{"sensor_sim_lang", Rows};
} // namespace

// Every call returns the same object, which lives for the whole program. Callers may therefore
// keep the reference or its address, as SimLangTables does when it stores a pointer to it.
const TLangTable& SensorSimLang() {
  // Several limits appear in four places: the option ranges in the help repeat those in the hint
  // rows, in both languages. Examples are address 1 to 247, baud 300 to 921600, level 0 to 10000
  // and latency 0 to 255. A limit changed in one of these texts has to be changed in all four to
  // stay consistent.
  return Table;
}

} // namespace qor
