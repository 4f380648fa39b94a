/*
 * The English and Russian texts of the network port's failures, one row for each id NetErrorText
 * can choose, served as one language table. FormatLangText fills in %1 and %2.
 */
#include "net_port_lang.h"

#include <array>

namespace qor {

namespace {
// %1: the port name (tcp://HOST:PORT), %2: the connect time-out in seconds.
constexpr std::array<TLangTextRow, 7> Rows{{
    {"NET_ERR_REFUSED",
     {"%1 refused the connection: nothing listens at that port (is the gateway's Modbus "
      "service on, and is the port right?)",
      "%1 отказал в соединении: по этому порту никто не принимает подключения (включена ли "
      "служба Modbus шлюза, верен ли порт?)"}},
    {"NET_ERR_UNREACHABLE",
     {"%1 cannot be reached: no route to the gateway (check the network, the VPN and the "
      "address)",
      "%1 недоступен: нет маршрута до шлюза (проверьте сеть, VPN и адрес)"}},
    {"NET_ERR_RESET",
     {"The connection to %1 was reset by the gateway or the network",
      "Соединение с %1 разорвано шлюзом или сетью"}},
    {"NET_ERR_TIMEOUT",
     {"%1 did not answer within %2 s: the network is slow or a firewall drops the "
      "connection",
      "%1 не ответил за %2 с: сеть работает медленно или соединение блокирует межсетевой "
      "экран"}},
    {"NET_ERR_HOST",
     {"The host of %1 is not known: check the name or use its address",
      "Узел %1 не найден: проверьте имя или укажите адрес"}},
    {"NET_ERR_NAME",
     {"%1 is no network port name: write tcp://HOST:PORT or rtu+tcp://HOST:PORT",
      "%1 не является именем сетевого порта: укажите tcp://УЗЕЛ:ПОРТ или "
      "rtu+tcp://УЗЕЛ:ПОРТ"}},
    {"NET_ERR_PROTOCOL",
     {"%1 sent bytes that are no Modbus TCP frame (is it a transparent serial server? "
      "Then name it rtu+tcp://)",
      "%1 передал данные, не являющиеся кадром Modbus TCP (если это прозрачный "
      "сервер последовательного порта, укажите rtu+tcp://)"}},
}};
// Built once at namespace scope, so the reference NetPortLang returns stays valid for the whole
// program.
const TLangTable Table{"net_port_lang", Rows};
} // namespace

const TLangTable& NetPortLang() {
  return Table;
}

} // namespace qor
