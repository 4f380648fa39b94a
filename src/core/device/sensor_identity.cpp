/*
 * Sets the identity and line settings that each owner gives the sensor module before an operation,
 * decides which configuration versions are accepted, and formats identification bytes, firmware
 * and serial numbers as text. The line and port setters copy the utility's general settings into
 * the module's Modbus master and its port properties, so they must run while the port is closed.
 */
#include "sensor_identity.h"

#include "ROM.h"
#include "com_names.h"
#include "device_regs.h"
#include "number_text.h"
#include "sensor_unit.h"
#include "utf8_path.h"
#include "util_settings.h"
#include <algorithm>

namespace qor {

void SetQorSensorIdentity(TSensorModule& sm) {
  sm.ch_IDM = {0x01, 0x01, 0x4D, 0xFF, 0xFF};
  sm.ch_IDC = {0x01, 0x01, 0x43, 0xFF, 0xFF};
  sm.ch_DPV = 4;
}

std::int32_t ConfigVerStatus(std::uint8_t dpv, std::uint8_t ver, std::uint8_t subver) {
  if (dpv == 4)
    return CONFIG_VER_CURRENT;
  // Built once, on the first call for a protocol other than 4.
  static const T_ROM_Module rom;
  // Version and subversion form one number, e.g. 3 and 1 give 3*256+1 = 769; an answer of 2 means
  // current, 1 read only, any other refused.
  switch (rom.RM_Check_Ver(ver * 256 + subver)) {
  case 2:
    return CONFIG_VER_CURRENT;
  case 1:
    return CONFIG_VER_READ_ONLY;
  default:
    return CONFIG_VER_REFUSED;
  }
}

std::int32_t OscVerStatus(std::uint8_t dpv) {
  return dpv == 4 ? CONFIG_VER_CURRENT : CONFIG_VER_REFUSED;
}

std::string IdBytesText(const std::array<std::uint8_t, 5>& id) {
  std::string r;
  for (std::uint8_t b : id)
    r += (r.empty() ? "" : " ") + HexByte(b);
  return r;
}

std::string IdVersionText(const std::array<std::uint8_t, 5>& id) {
  return HexByte(id[3]) + "." + HexByte(id[4]);
}

std::string FirmwareText(const std::array<std::uint8_t, 5>& mainId, std::uint8_t boardVer,
                         std::uint8_t boardMod) {
  // Byte 2 at zero means the sensor carries no version.
  if (mainId[2] == 0)
    return "-";
  return IdVersionText(mainId) + " [B-" + HexByte(boardVer) + "." + HexByte(boardMod) + "]";
}

std::string FirmwareText(const T_RAM_Control& c) {
  return FirmwareText(c.Main_ID, c.Board_Ver, c.Board_Mod);
}

std::string SerialNumberText(std::span<const char> devSN) {
  // Stops at the first zero byte, or takes the whole field when it has none.
  return {devSN.begin(), std::find(devSN.begin(), devSN.end(), '\0')};
}

std::string SerialNumberText(const T_RAM_Ext& e) {
  return SerialNumberText(e.Dev_SN);
}

void SetSensorLine(TSensorModule& sm, const TUtilGenSettings& gen) {
  sm.SetSM_Pace(SMPaceOf(gen.COMPace));
  SetModbusLine(sm.MB, gen);
}

void SetSensorPort(TSensorModule& sm, const TUtilGenSettings& gen) {
  TqeRS232& port = sm.MB.ComPort();
  // Properties throws EqeRS232_Error 102 if the port is open.
  port.Properties().SetPortNum(static_cast<std::uint16_t>(ComPortNumber(gen.COMPort)));
  port.Properties().SetBaudRate(static_cast<std::uint32_t>(gen.COMBaudrate));
  if (gen.COMPort == UtilNetPortChoice)
    port.SetPortResolver([name = gen.NetPort](std::int32_t) { return PathFromUtf8(name); });
  else
    port.SetPortResolver([](std::int32_t n) { return ResolveComPort(n); });
}

void SetModbusLine(TCustomModbus& mb, const TUtilGenSettings& gen) {
  mb.SetMBEcho(MBEchoModeOf(gen.COMEcho));
  // A delay outside 0..RS485DelayMaxMs is clamped, e.g. -5 ms becomes 0.
  auto delay = [](std::int32_t ms) {
    return static_cast<std::uint32_t>(
        std::clamp<std::int32_t>(ms, 0, static_cast<std::int32_t>(RS485DelayMaxMs)));
  };
  mb.ComPort().Properties().SetRS485(
      {gen.COMRS485, delay(gen.COMRS485DelayBefore), delay(gen.COMRS485DelayAfter)});
}

} // namespace qor
