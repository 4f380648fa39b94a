// Which sensors the utility talks to, and which configuration versions each window
// accepts. The configuration window, the oscilloscope window and qorctl share these
// rules, so that a sensor is never accepted by one and refused by another for the
// same reason.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qor {

class TCustomModbus;
class TSensorModule;
struct TUtilGenSettings;
struct T_RAM_Control;
struct T_RAM_Ext;

// Sets the identity every owner expects before an operation: the main and
// configuration identifications of the QOR sensor (255 accepts any value in a
// position) and the protocol version 4.
void SetQorSensorIdentity(TSensorModule& sm);

// Sets what the settings say about the line before an operation, while the port is
// closed: whether it echoes each request, the port's RS-485 mode with its delays, and
// the pace of the operations.
void SetSensorLine(TSensorModule& sm, const TUtilGenSettings& gen);
// The same for a Modbus master of its own.
void SetModbusLine(TCustomModbus& mb, const TUtilGenSettings& gen);
// Sets the port the settings name, and its baud rate, while the port is closed: the COM
// port, or the network gateway when the settings choose it.
void SetSensorPort(TSensorModule& sm, const TUtilGenSettings& gen);

// The answers an owner gives to the sensor module's version check.
inline constexpr std::int32_t CONFIG_VER_CURRENT = 0;   // read and write
inline constexpr std::int32_t CONFIG_VER_READ_ONLY = 1; // an older layout: read only
inline constexpr std::int32_t CONFIG_VER_REFUSED = 2;   // a layout the utility cannot use

// The configuration window's and qorctl's rule: a sensor of protocol 4 is always fine;
// otherwise the layout version decides (the newest: fine, an older supported one:
// read only, an unknown one: refused).
std::int32_t ConfigVerStatus(std::uint8_t dpv, std::uint8_t ver, std::uint8_t subver);

// The oscilloscope window's rule: only protocol 4 streams.
std::int32_t OscVerStatus(std::uint8_t dpv);

// The sensor's identity as every window, file and command shows it.
// An identification's five bytes in hexadecimal: "01 01 43 02 10".
std::string IdBytesText(const std::array<std::uint8_t, 5>& id);
// The version an identification carries in its last two bytes ("03.01"); the caller
// asks first whether it carries one (byte 2 nonzero).
std::string IdVersionText(const std::array<std::uint8_t, 5>& id);
// The firmware version with the board ("03.01 [B-02.01]"); "-" when the sensor gives
// no version.
std::string FirmwareText(const std::array<std::uint8_t, 5>& mainId, std::uint8_t boardVer,
                         std::uint8_t boardMod);
std::string FirmwareText(const T_RAM_Control& c);
// The serial number as text: the device's zero-padded field up to its first zero byte.
std::string SerialNumberText(std::span<const char> devSN);
std::string SerialNumberText(const T_RAM_Ext& e);

} // namespace qor
