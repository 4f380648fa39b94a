/*
 * Turns configuration state into what the window shows, without touching any widget. That covers
 * refresh modes from file and device version checks, the controls each mode value enables, and
 * parameter reads and writes across the image's four numeric types. It also covers limit-pair
 * checks, derived extended addresses, the output-page example and the Information page texts.
 * Every function keeps no state of its own and works on the module, RAM records or modes it is
 * given. Labels come from the Information text table in the requested language and fall back to
 * the ID itself.
 */
#include "conf_logic.h"

#include "conf_info_lang.h"
#include "sensor_identity.h"
#include "utf8_path.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace qor {

bool ConfFileButtonsEnabled(const TConfUIModes& modes) {
  // Example: file RESET with device UPDATE keeps the buttons on; both RESET turns them off.
  return !(modes.InfFile == CONF_UIMODE_RESET && modes.InfDevice == CONF_UIMODE_RESET);
}

bool ConfPagesEnabled(const TConfUIModes& modes) {
  return modes.PageOther != CONF_UIMODE_RESET;
}

void ConfModesForImageVersion(TConfUIModes& modes, std::int32_t checkVer) {
  // Any value other than 1 or 2 blanks both parts; InfDevice is left as it was.
  switch (checkVer) {
  case 2:
    modes.InfFile = CONF_UIMODE_UPDATE;
    modes.PageOther = CONF_UIMODE_UPDATE;
    break;
  case 1:
    modes.InfFile = CONF_UIMODE_UPDATE;
    modes.PageOther = CONF_UIMODE_RESET;
    break;
  default:
    modes.InfFile = CONF_UIMODE_RESET;
    modes.PageOther = CONF_UIMODE_RESET;
    break;
  }
}

std::int32_t ConfModesForDevice(TConfUIModes& modes, std::uint8_t dpv, std::uint8_t ver,
                                std::uint8_t subver) {
  const std::int32_t status = ConfigVerStatus(dpv, ver, subver);
  // The file half is always blanked, and a refused device blanks its own half as well. Only a
  // current version opens the parameter pages.
  modes.InfFile = CONF_UIMODE_RESET;
  modes.InfDevice = status == CONFIG_VER_REFUSED ? CONF_UIMODE_RESET : CONF_UIMODE_UPDATE;
  modes.PageOther = status == CONFIG_VER_CURRENT ? CONF_UIMODE_UPDATE : CONF_UIMODE_RESET;
  return status;
}

std::optional<bool> ConfSpeedLiquidListShown(std::int32_t speedMode) {
  if (speedMode < 0 || speedMode > 2)
    return std::nullopt;
  return speedMode == 0;
}

const char* ConfDistMaxLabelId(std::int32_t tankType) {
  switch (tankType) {
  case 0:
    return "STR_PCG_PG_MEAS_DISTMAX_LB";
  case 1:
    return "STR_PCG_PG_MEAS_TANKTYPE_DISTMAX_LB";
  default:
    return nullptr;
  }
}

bool ConfVolDataEnabled(std::int32_t volMode) {
  return volMode == 1 || volMode == 2;
}

std::optional<TConfDataFields> ConfDataFields(std::int32_t convType) {
  if (convType < 0 || convType > 3)
    return std::nullopt;
  // Example: 3 gives factors and range; 2 gives range only.
  return TConfDataFields{(convType & 1) != 0, (convType & 2) != 0};
}

std::optional<TConfIntGroups> ConfIntGroups(std::int32_t intMode, std::int32_t ioMode) {
  if (intMode < 0 || intMode > 3)
    return std::nullopt;
  TConfIntGroups g;
  g.Rs485 = intMode == 1;
  g.Impulse = intMode == 2;
  g.ErrorOut = intMode == 1 || intMode == 2;
  g.Analog = intMode == 3;
  // Modes 0 and 3 leave all four row flags none. Mode 2 with an impulse mode outside 0..2 does the
  // same, while mode 2 with impulse mode 0 sets all four false.
  if (intMode == 1) {
    // RS-485 indicates errors without the impulse outputs' error values.
    g.FMErrorRow = false;
    g.PWMErrorRow = false;
  } else if (intMode == 2 && ioMode >= 0 && ioMode <= 2) {
    g.FMRows = g.FMErrorRow = ioMode == 1;
    g.PWMRows = g.PWMErrorRow = ioMode == 2;
  }
  return g;
}

std::optional<TConfNumRec> ConfReadParam(const T_ROM_Module& rom, std::string_view name) {
  auto rec = [](TROMParamType type, const auto& r) {
    return TConfNumRec{type, static_cast<double>(r.Value), static_cast<double>(r.Min),
                       static_cast<double>(r.Max)};
  };
  // The types are tried in this order, and the first getter that answers decides the type.
  if (TROMRecUInt8 r; rom.RM_Get_UInt8(name, r))
    return rec(ROM_PARAM_TYPE_UINT8, r);
  if (TROMRecUInt16 r; rom.RM_Get_UInt16(name, r))
    return rec(ROM_PARAM_TYPE_UINT16, r);
  if (TROMRecInt16 r; rom.RM_Get_Int16(name, r))
    return rec(ROM_PARAM_TYPE_INT16, r);
  if (TROMRecFloat32 r; rom.RM_Get_Float(name, r))
    return rec(ROM_PARAM_TYPE_FLOAT32, r);
  return std::nullopt;
}

bool ConfWriteParam(T_ROM_Module& rom, std::string_view name, double value) {
  const auto r = ConfReadParam(rom, name);
  if (!r)
    return false;
  // NaN and infinities become 0 for the integer types. The mask keeps the low bits, so 300 into a
  // UInt8 stores 44 and -1 into a UInt16 stores 65535.
  const auto bits = static_cast<std::int64_t>(std::isfinite(value) ? std::trunc(value) : 0);
  switch (r->Type) {
  case ROM_PARAM_TYPE_UINT8:
    return rom.RM_Set_UInt8_Value(name, static_cast<std::uint8_t>(bits & 0xFF));
  case ROM_PARAM_TYPE_UINT16:
    return rom.RM_Set_UInt16_Value(name, static_cast<std::uint16_t>(bits & 0xFFFF));
  case ROM_PARAM_TYPE_INT16:
    return rom.RM_Set_Int16_Value(name, static_cast<std::int16_t>(bits & 0xFFFF));
  case ROM_PARAM_TYPE_FLOAT32:
    return rom.RM_Set_Float_Value(name, static_cast<float>(value));
  default:
    return false;
  }
}

std::int32_t ConfRoundToInt(float value) {
  // nearbyint follows the current rounding mode; under the default mode, 2.5 gives 2 and 3.5 gives
  // 4.
  const double r = std::nearbyint(static_cast<double>(value));
  // The comparisons are negated so that NaN, which fails both, lands on the minimum.
  if (!(r > std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (!(r < std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

namespace {

// A parameter of a pair as the comparison sees it.
double PairValue(const T_ROM_Module& rom, const char* name) {
  std::uint16_t u = 0;
  // Reads the value as UInt16 first, then as Float; any other case gives 0.
  if (rom.RM_Get_UInt16_Value(name, u))
    return u;
  float f = 0;
  if (rom.RM_Get_Float_Value(name, f))
    return f;
  return 0;
}

std::string Lbl(const char* id, std::uint32_t lang) {
  return LangTableText(ConfInfoLang(), id, lang);
}

// "version 01.02, counter 5, time 01.02.2026 10:00:00", or "-" when the identification
// carries no version.
std::string BuildLine(const std::array<std::uint8_t, 5>& id, std::uint16_t counter,
                      std::uint32_t time, std::uint32_t lang) {
  if (id[2] == 0)
    return "-";
  return Lbl("STR_PCG_PG_INF_VERSION", lang) + " " + IdVersionText(id) + ", " +
         Lbl("STR_PCG_PG_INF_COUNTER", lang) + " " + std::to_string(counter) + ", " +
         Lbl("STR_PCG_PG_INF_TIME", lang) + " " + ConfTimeStr(time);
}

} // namespace

std::array<bool, ConfLimitPairCount> ConfCheckPairs(const T_ROM_Module& rom) {
  std::array<bool, ConfLimitPairCount> ok{};
  for (std::size_t i = 0; i < ConfLimitPairs.size(); ++i)
    ok[i] = PairValue(rom, ConfLimitPairs[i].First) < PairValue(rom, ConfLimitPairs[i].Second);
  return ok;
}

bool ConfPairsInOrder(const std::array<bool, ConfLimitPairCount>& pairs) {
  for (bool p : pairs)
    if (!p)
      return false;
  return true;
}

void ConfUpdateExtAddresses(T_ROM_Module& rom) {
  std::uint8_t a = 0;
  if (!rom.RM_Get_UInt8_Value("Int_OP_Address", a))
    return;
  // Example: a = 10 gives 201, so 201..205 go to Int_OP_Addr_Ext_000..004. b exceeds a only for a
  // up to 41; a = 42 gives 41, which switches the extension off.
  const std::int32_t b = 251 - 5 * static_cast<std::int32_t>(a);
  if (b > a) {
    for (std::int32_t i = 0; i < 5; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Int_OP_Addr_Ext_%03d", static_cast<int>(i));
      rom.RM_Set_UInt8_Value(name, static_cast<std::uint8_t>(b + i));
    }
  } else {
    rom.RM_Set_UInt8_Value("Int_OP_Addr_Ext_En", 0);
  }
}

std::optional<double> ConfExampleOutput(std::int32_t c, double x, float k0, float k1, float min,
                                        float max) {
  const double poly = static_cast<double>(k0) + static_cast<double>(k1) * x;
  auto relative = [&](double value) {
    // Span and value are rounded to single precision first, and a span of zero or less yields 0
    // instead of a division.
    const float span = static_cast<float>(static_cast<double>(max) - static_cast<double>(min));
    if (span <= 0)
      return 0.0;
    const float v = static_cast<float>(value);
    return (static_cast<double>(v) - static_cast<double>(min)) / static_cast<double>(span) * 100;
  };
  // Example: c = 3, x = 10, K0 = 0, K1 = 2, Min 0, Max 100 gives 2·10 = 20, which is 20 percent of
  // the range.
  switch (c) {
  case 0:
    return x;
  case 1:
    return poly;
  case 2:
    return relative(x);
  case 3:
    return relative(poly);
  default:
    return std::nullopt;
  }
}

std::array<std::string, 3> ConfFileInfoBlank(std::uint32_t lang) {
  return {Lbl("STR_PCG_PG_INF_LB1", lang) + ": -", Lbl("STR_PCG_PG_INF_LB2", lang) + ": -",
          Lbl("STR_PCG_PG_INF_LB3", lang) + ": -"};
}

std::optional<std::array<std::string, 3>> ConfFileInfoText(const T_ROM_Module& rom,
                                                           std::uint32_t lang) {
  if (!rom.RM_File_Opened())
    return std::nullopt;
  // Only the last path component is kept. The round trip through PathFromUtf8 and PathToUtf8 keeps
  // non-ASCII names intact on Windows.
  const std::string name = PathToUtf8(PathFromUtf8(rom.RM_File_Name()).filename());
  return std::array<std::string, 3>{
      Lbl("STR_PCG_PG_INF_LB1", lang) + ": " + name,
      Lbl("STR_PCG_PG_INF_LB2", lang) + ": " + rom.RM_Get_FileVersion_Str(),
      Lbl("STR_PCG_PG_INF_LB3", lang) + ": " + rom.RM_Get_FileCRC_Str()};
}

TConfDeviceInfo ConfDeviceInfoBlank(std::uint32_t lang) {
  return {Lbl("STR_PCG_PG_INF_LB6", lang) + ": -", Lbl("STR_PCG_PG_INF_LB4", lang) + ": -",
          Lbl("STR_PCG_PG_INF_LB5", lang) + ": -"};
}

TConfDeviceInfo ConfDeviceInfoText(const T_RAM_Control& control, const T_RAM_Ext& ext,
                                   std::uint32_t lang) {
  TConfDeviceInfo info;
  // An empty serial text leaves SerialNumber none.
  if (const std::string sn = SerialNumberText(ext); !sn.empty())
    info.SerialNumber = Lbl("STR_PCG_PG_INF_LB6", lang) + ": " + sn;
  info.Firmware = Lbl("STR_PCG_PG_INF_LB4", lang) + ": " +
                  BuildLine(control.Main_ID, ext.FW_Cnt, ext.FW_Time, lang);
  info.Config = Lbl("STR_PCG_PG_INF_LB5", lang) + ": " +
                BuildLine(control.Config_ID, ext.CF_Cnt, ext.CF_Time, lang);
  return info;
}

std::string ConfTimeStr(std::uint32_t seconds) {
  // Example: 86400 gives "02.01.1970 00:00:00".
  if (seconds == 0)
    return "-";
  using namespace std::chrono;
  const sys_seconds t{std::chrono::seconds{seconds}};
  // The input is unsigned, so every time lies at or after 1970, and floor splits it into a whole
  // day plus the time of day.
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{t - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d %02d:%02d:%02d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

void ConfImageForDevice(const T_ROM_Module& rom, TROMMemRef page) {
  // The page is filled from the module's image first, so the checksum covers the bytes that are
  // sent.
  rom.RM_Load_From_ROMMem(page);
  const std::uint16_t crc = RM_Image_CRC(page);
  // The checksum is stored low byte first at ROM_CRC_ADDR.
  page[ROM_CRC_ADDR] = static_cast<std::uint8_t>(crc & 0xFF);
  page[ROM_CRC_ADDR + 1] = static_cast<std::uint8_t>(crc >> 8);
}

} // namespace qor
