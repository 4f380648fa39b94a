// Sensors behind a network gateway: the port names tcp://HOST:PORT (a Modbus TCP gateway:
// MBAP header, the unit id is the sensor's address) and rtu+tcp://HOST:PORT (a
// transparent serial server: the RTU frames as they are, over a TCP connection).
//
// Both are ports of the serial-port seam (ISerialPort): the Modbus master above keeps
// writing and reading RTU frames, so its retries, traces and statistics stay as they are.
// The Modbus TCP port turns each request into an MBAP frame with the next transaction id
// and each reply with that id back into an RTU frame (its CRC made here); a reply with
// another id (a late one) is dropped. A connection the gateway dropped is made again by
// the next request, so that the master's next attempt of the same operation goes through.
// Line settings mean nothing here: the gateway owns the serial side.
#pragma once

#include "qeRS232.h"
#include "serial_port.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

enum class TNetKind : std::uint8_t { ModbusTcp, RtuOverTcp };

struct TNetPortName {
  TNetKind Kind = TNetKind::ModbusTcp;
  std::string Host; // a name or an address; an IPv6 address without its brackets
  std::uint16_t Port = 0;
  bool operator==(const TNetPortName&) const = default;
};

inline constexpr std::string_view NetSchemeModbusTcp = "tcp://";
inline constexpr std::string_view NetSchemeRtuOverTcp = "rtu+tcp://";
// The usual port of a Modbus TCP server.
inline constexpr std::uint16_t NetModbusTcpPort = 502;

// Whether the text names a network port at all (its scheme), well formed or not.
bool IsNetPortName(std::string_view text);
// tcp://HOST:PORT or rtu+tcp://HOST:PORT, HOST an IPv6 address in brackets; PORT 1 ..
// 65535. None when the text is not such a name.
std::optional<TNetPortName> ParseNetPortName(std::string_view text);
std::string NetPortNameText(const TNetPortName& name);

// How long a connection may take to be made.
inline constexpr std::chrono::milliseconds NetConnectTimeout{3000};

// The MBAP header: transaction id, protocol id (0), length (unit id and PDU), unit id.
inline constexpr std::size_t MBAPHeaderSize = 7;
// The longest PDU taken from a gateway: the oscilloscope's reply (function 100) is
// longer than a standard Modbus PDU.
inline constexpr std::size_t MBAPPduMax = 1020;

// An RTU frame (address, PDU, CRC) as an MBAP frame with this transaction id; empty for
// a frame too short to hold a function code.
TqeBuf MBAPFromRTU(std::span<const std::uint8_t> rtu, std::uint16_t transaction);
// The RTU frame of a unit id and a PDU, with its CRC.
TqeBuf RTUFromMBAP(std::uint8_t unit, std::span<const std::uint8_t> pdu);

struct TMBAPFrame {
  std::uint16_t Transaction = 0;
  std::uint8_t Unit = 0;
  std::vector<std::uint8_t> Pdu;
};

// Cuts a TCP stream into MBAP frames, whatever the segments it came in.
class TMBAPReader {
public:
  void Add(std::span<const std::uint8_t> bytes);
  // The next whole frame; none while it is incomplete. A header that is no MBAP header
  // (protocol id not 0, a length outside 2 .. MBAPPduMax + 1) makes Broken true: the
  // stream is out of step and nothing more is taken from it.
  std::optional<TMBAPFrame> Next();
  bool Broken() const { return FBroken; }
  void Clear();

private:
  std::vector<std::uint8_t> FBytes;
  bool FBroken = false;
};

// The port for a network name (what MakePosixSerialPort gives for such a name).
std::unique_ptr<ISerialPort> MakeNetSerialPort();

// The text for a network error (ECONNREFUSED, EHOSTUNREACH, ENETUNREACH, ECONNRESET,
// EPIPE, ETIMEDOUT, EADDRNOTAVAIL, EINVAL for a bad name) in the language of langCode,
// with the port name in it; empty for another error.
std::string NetErrorText(int error, std::string_view portName, std::uint32_t langCode);
// The message of a port that failed: NetErrorText for a network port's error, the
// system's own text otherwise.
std::string PortErrorText(int error, std::string_view portName, std::uint32_t langCode);

} // namespace qor
