// qorctl scan: finds every sensor that answers on one or more ports, at the baud rates
// and Modbus addresses asked for, most likely first. A probe is one read of a single
// identification register; a device that answers is then asked for its control and
// extended blocks. Nothing is ever written to a device.
//
// The order of the probes, the reply time-out of each rate, the check of a reply and
// the texts of a result are plain functions; TScanner runs the probes over a serial
// device without threads, so that it works on a fake device in tests as well.
#pragma once

#include "device_regs.h"
#include "lang_module.h"
#include "runtime.h"
#include "serial_port.h"
#include "util_settings.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::cli {

struct TDeviceEnv;

// The line and address a sensor has when nobody changed them.
inline constexpr std::uint32_t ScanUsualBaud = 19200;
inline constexpr std::uint8_t ScanUsualAddr = 1;
// The addresses a sensor can hold, and the widest range --addr accepts (247 is a valid
// Modbus address, though the sensor's own setting stops at 246).
inline constexpr std::uint8_t ScanAddrFirst = 1;
inline constexpr std::uint8_t ScanAddrLast = 246;
inline constexpr std::uint8_t ScanAddrMax = 247;
inline constexpr std::uint32_t ScanBaudMin = 50;
inline constexpr std::uint32_t ScanBaudMax = 4000000;

// The presence probe: one register, the first of the control block.
inline constexpr std::uint16_t ScanProbeReg = RAM_CONTROL_REG;
inline constexpr std::uint16_t ScanProbeCount = 1;
// Bytes of a read request, and of the reply to a read of n registers.
inline constexpr std::size_t ScanRequestBytes = 8;
constexpr std::size_t ScanReplyBytes(std::uint16_t registers) {
  return 5u + 2u * registers;
}

// The names of a list of options, each of which may hold several separated by commas.
std::vector<std::string> SplitCommas(const std::vector<std::string>& items);

// --baud: "all" (the settings dialog's list, UtilBaudRates) or rates separated by commas; none when
// the text is neither or a rate lies outside ScanBaudMin .. ScanBaudMax.
std::optional<std::vector<std::uint32_t>> ParseScanRates(std::string_view text);
// --addr: addresses and ranges separated by commas ("5,37,100-110"), each "A" or
// "FROM-TO" within 1 .. 247, FROM not above TO; the addresses in rising order, each once.
std::optional<std::vector<std::uint8_t>> ParseScanAddrs(std::string_view text);
// The addresses as the plan line shows them: runs as FROM-TO ("5, 37, 100-110").
std::string ScanAddrText(std::span<const std::uint8_t> addrs);

// The rates in the order they are probed: the stored rate, 19200, then the others from
// the fastest to the slowest (a probe at 1200 baud takes three times as long as at
// 19200); each once.
std::vector<std::uint32_t> ScanRateOrder(std::span<const std::uint32_t> rates,
                                         std::uint32_t stored);
// The addresses in the order they are probed: the stored address, 1, then the rest
// upwards; each once, and only those asked for.
std::vector<std::uint8_t> ScanAddrOrder(std::span<const std::uint8_t> addrs, std::uint8_t stored);

// Time the bytes take on a line of this rate, 8N1 (ten bits a byte), rounded up.
std::chrono::microseconds ScanWireTime(std::size_t bytes, std::uint32_t baud);
// How long a probe at this rate waits for the reply: the wire time of request and
// reply, and the time a device may take before it answers (the Modbus master's
// MBDeviceTurnaround); in whole milliseconds, rounded up.
TMillis ScanReplyTimeout(std::uint32_t baud, std::uint16_t registers);
// How much longer a device that answered late is waited for when it is asked again:
// the Modbus master's usual reply time-out.
inline constexpr TMillis ScanSlowDeviceWait{1000};
// The silence a master keeps before the next request: 3.5 characters, at least 2 ms.
std::chrono::microseconds ScanFrameGap(std::uint32_t baud);

// What the bytes received for a read of `registers` registers from `addr` are.
enum class TScanReply {
  Incomplete, // nothing yet, or the start of a reply
  Data,       // a whole reply with the registers
  Exception,  // a whole exception reply: a device answers, but refuses the read
  Garbled,    // bytes that are no reply from this address (noise, a wrong rate, a bad CRC)
};
struct TScanReplyCheck {
  TScanReply Kind = TScanReply::Incomplete;
  std::uint8_t Exception = 0;     // the exception code of an exception reply
  std::vector<std::uint8_t> Data; // the register bytes of a data reply
};
// A reply may follow stray bytes; the first whole reply from the address counts.
TScanReplyCheck CheckScanReply(std::span<const std::uint8_t> bytes, std::uint8_t addr,
                               std::uint16_t registers);

// One device that answered.
enum class TScanAnswer {
  Sensor,    // answered the probe; Identified says whether its blocks were read
  Exception, // answered the probe with an exception
  Garbled,   // something answered, twice, with bytes that are no reply
};
struct TScanHit {
  std::string PortName; // "COM5", or the device path when no COM name has it
  std::filesystem::path Device;
  std::uint32_t Baud = 0;
  std::uint8_t Addr = 0;
  TScanAnswer Answer = TScanAnswer::Sensor;
  std::uint8_t Exception = 0;
  bool Identified = false; // the control and extended blocks were read
  T_RAM_Control Control;
  T_RAM_Ext Ext;
};

// The expected configuration identification: a device with another one answers, but
// is no QOR sensor.
bool ScanIsQorSensor(const T_RAM_Control& c);

// One line of qorctl scan (without the line end): where, and who answered there.
std::string ScanHitText(const TScanHit& hit, const TLangModule& lang);
// All hits as a JSON array of objects ("[]" when none), with a line end.
std::string ScanHitsJson(const std::vector<TScanHit>& hits);

// What the probes took, to compare with what the line itself needs.
struct TScanStats {
  std::int64_t Probes = 0;                   // requests sent, identification reads included
  std::int64_t Answers = 0;                  // of which answered (data, exception or garbled)
  std::chrono::microseconds Wire{0};         // wire time of every request and every answer byte
  std::chrono::microseconds AnsweredWire{0}; // of which the requests answered, with answers
  std::chrono::microseconds Waited{0};       // reply time-outs of the requests nobody answered
};

// Runs probes over one open serial device; the device is the caller's.
class TScanner {
public:
  // stop: asked between probes and while a reply is awaited (Ctrl-C).
  TScanner(ISerialPort& port, std::function<bool()> stop = {});

  // Opens the device; 0 or the errno. Closed again by Close or the destructor's owner.
  int Open(const std::filesystem::path& device);
  void Close();
  // Sets the line to baud, 8N1; false when the device refuses the rate.
  bool SetRate(std::uint32_t baud);
  // Whether the line hands every request back before its reply (a two-wire RS-485
  // converter): 0 off, 1 on, 2 auto. On and auto skip a copy of the request that comes
  // back first: an echo is no answer, and no garbled one.
  void SetEcho(int mode) { FEcho = mode; }
  // An echo was skipped on this line (what auto found out).
  bool EchoSeen() const { return FEchoSeen; }
  std::uint32_t Rate() const { return FBaud; }

  // The presence probe at addr, then, if a device answers, its identification. A
  // garbled answer is asked again once. None when nobody answered (or on stop).
  std::optional<TScanHit> ProbeAddress(std::uint8_t addr);
  // The same for a device that answers later than the reply time-out allows: every
  // request waits ScanSlowDeviceWait longer.
  std::optional<TScanHit> ProbeSlowDevice(std::uint8_t addr);
  // The address whose answer to a presence probe came late, during a later probe
  // (once; none when there was no such answer).
  std::optional<std::uint8_t> TakeLateAnswer();

  // One read request and its reply, within the rate's reply time-out.
  TScanReplyCheck Read(std::uint8_t addr, std::uint16_t reg, std::uint16_t count);

  const TScanStats& Stats() const { return FStats; }
  bool Stopped() const { return FStop && FStop(); }
  // The errno of a port that failed while probing (gone, unplugged); 0 while it works.
  int PortError() const { return FPortError; }

private:
  ISerialPort& FPort;
  std::function<bool()> FStop;
  std::uint32_t FBaud = ScanUsualBaud;
  bool FGapDue = false; // the line carried an answer: keep the silence before sending
  int FPortError = 0;
  int FEcho = 0;
  bool FEchoSeen = false;
  TMillis FExtraWait{0};
  std::optional<std::uint8_t> FLate;
  TScanStats FStats;
};

// The scan command's options as given on the command line.
struct TScanArgs {
  std::vector<std::string> Ports; // each may hold several names separated by commas
  std::optional<std::string> Baud, Addr;
  bool Json = false;
  TScanStats* Stats = nullptr;     // filled with the figures of every port's probes (benchmark)
  std::uint32_t Lang = 0;          // the language of the texts (0 English, 1 Russian)
  bool First = false;              // stop at the first QOR sensor found
  std::optional<std::string> Echo; // on, off, auto; the settings' echo when not given
  std::vector<TScanHit>* Hits = nullptr; // receives every hit (qorctl site scan)
};

// Runs qorctl scan; returns qorctl's exit status. The hits go to out as they are found
// (with json, all at the end); notes, the plan and the progress line go to err.
int RunScan(const TScanArgs& a, std::ostream& out, std::ostream& err, const TDeviceEnv& env);

} // namespace qor::cli
