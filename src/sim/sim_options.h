// The command line of qor-sensor-sim, read into plain values. Parsing is apart from
// the program so that every option and every refusal is tested in-process.
#pragma once

#include "ROM_0204.h"
#include "ROM_0210.h"
#include "lang_module.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qor::sim {

// A command the device is made to report as failed: Status 0 with this Error.
struct TSimFailCommand {
  std::uint8_t Code = 0; // the command code (the high byte of the register value)
  std::uint8_t Error = 0;
  std::uint8_t Addr = 0; // on a line of several sensors: only the one at this address; 0: all
  friend bool operator==(const TSimFailCommand&, const TSimFailCommand&) = default;
};

// The named fault modes. Rates are probabilities per request, from 0 to 1.
struct TSimFaults {
  double DropRate = 0;       // the request is lost: not carried out, not answered
  double CorruptRate = 0;    // the reply's CRC is wrong
  double GarbageRate = 0;    // stray bytes go out before the reply
  std::int32_t DelayMs = 0;  // every reply goes out this late
  std::int32_t MinGapMs = 0; // a request sooner than this after the last reply is ignored
  double LateStartS = 0;     // nothing is answered for this long after the start
  std::vector<TSimFailCommand> FailCommands;
  friend bool operator==(const TSimFaults&, const TSimFaults&) = default;
};

inline constexpr std::size_t SimSerialMax = 20;
inline constexpr double SimLevelMax = 10000; // mm
inline constexpr std::int32_t SimDelayMax = 60000;
inline constexpr std::uint32_t SimBaudMin = 300;
inline constexpr std::uint32_t SimBaudMax = 921600;
inline constexpr double SimLateStartMax = 3600;
inline constexpr std::int32_t SimLatencyMax = 255; // ms, as a USB adapter's latency timer

struct TSimOptions {
  // None: as the configuration memory names them.
  std::optional<std::uint8_t> Addr;
  // --bus: the addresses of the sensors that share the line, rising, each once; empty: one
  // sensor. Each has its own memory (with --memory, ADDR.data in that folder), serial
  // number (SimBusSerial), state, faults and oscilloscope stream.
  std::vector<std::uint8_t> Bus;
  std::optional<std::uint32_t> Baud;
  std::int32_t Com = 0; // 0: no COM name
  std::string Link;     // empty: no link
  std::string Memory;   // empty: the memory lives only as long as the program
  TROMVer Layout = ROM_VER_0210;
  std::string Password; // empty: no password is needed
  std::string Serial = "QOR-SIM-000001";
  bool SerialGiven = false; // --serial: it names the device even while replaying
  std::string Replay;       // an echo recording whose frames answer the oscilloscope
  double LevelMm = 250;
  double TiltX = 0; // degrees
  double TiltY = 0;
  bool WireTime = false;
  bool AnySpeed = false;
  // The line as field hardware makes it: each request heard back before its reply (a
  // two-wire converter that hears its own transmitter), the output delivered in bursts
  // every LatencyMs plus up to JitterMs (a USB adapter's latency timer), a reply in
  // pieces with gaps inside the inter-frame limit.
  bool Echo = false;
  std::int32_t LatencyMs = 0;
  std::int32_t JitterMs = 0;
  bool Split = false;
  bool Verbose = false;
  // A network gateway instead of the pseudo-terminal: --tcp (Modbus TCP, MBAP) or
  // --rtu-tcp (the RTU frames over TCP) on this port (0: any free one), listening at
  // Listen.
  std::optional<std::uint16_t> NetPort;
  bool RtuOverTcp = false;
  std::string Listen = "127.0.0.1";
  bool ListenGiven = false;
  // A network line ends its connection halfway through a reply with this probability.
  double DisconnectRate = 0;
  std::optional<std::uint64_t> Seed; // none: a random one
  TSimFaults Faults;
  bool Help = false;
};

struct TSimParseResult {
  bool Ok = false;
  TSimOptions Options;
  std::string Error; // the message, in the language module's language
};

// --bus: "N" for the addresses 1 to N, or addresses and ranges separated by commas
// ("3,7,12", "1-16"), each within 1 .. 247; none when the text is neither.
std::optional<std::vector<std::uint8_t>> ParseSimBus(const std::string& text);

// The serial number of the sensor at addr on a line: the given serial number with its
// trailing digits replaced by the address, as wide as those digits were (at least three):
// "QOR-SIM-000001" gives "QOR-SIM-000007" at address 7.
std::string SimBusSerial(const std::string& serial, std::uint8_t addr);

// Options may be written "--name value" or "--name=value".
TSimParseResult ParseSimOptions(const std::vector<std::string>& args, const TLangModule& lang);

// A text of the table with %1, %2, ... replaced by the values.
std::string SimText(const TLangModule& lang, const char* id,
                    std::initializer_list<std::string> values = {});

} // namespace qor::sim
