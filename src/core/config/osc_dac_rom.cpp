/*
 * Moves the oscilloscope window's DAC characteristics, gain-entry table and accelerometer
 * calibration between typed records and named image parameters. Indexed names are built by
 * DACParamName from a fixed per-channel set of prefixes, so reads and writes address the same
 * parameters. Reads go through a temporary record, and counts are clamped before they bound any
 * loop; writes take each channel's Cur. Every public call fails at once when the image holds no
 * data.
 */
#include "osc_dac_rom.h"

#include <algorithm>
#include <cstdio>

namespace qor {

std::string DACParamName(const char* prefix, int index, const char* suffix) {
  char buf[64];
  // Indices take at least three digits: ("Power1_Value_", 7) gives "Power1_Value_007". A name over
  // 63 characters would be cut short by snprintf.
  std::snprintf(buf, sizeof buf, "%s%03u%s", prefix, static_cast<unsigned>(index), suffix);
  return buf;
}

namespace {

struct TChannelNames {
  const char* LowLevel;
  const char* PowerCount;
  const char* PowerValue;
  const char* PointsCount;
  const char* Ch;
};
// Index 0 names channel 1 and index 1 names channel 2; reads and writes use the same rows.
constexpr TChannelNames Names[2] = {
    {"DAC1_Low_Level", "Power1_Count", "Power1_Value_", "DAC1_Points_Count", "DAC1_Ch_"},
    {"DAC2_Low_Level", "Power2_Count", "Power2_Value_", "DAC2_Points_Count", "DAC2_Ch_"}};

// Nests two names: ("DAC1_Ch_", 3, 5) gives "DAC1_Ch_003_Value_005".
std::string PointName(const char* ch, int c, int m) {
  return DACParamName(ch, c, DACParamName("_Value_", m).c_str());
}

bool ReadChannel(const T_ROM_Module& rom, const TChannelNames& n, TOscDACChannel& ch) {
  TDACPData& old = ch.Old;
  std::uint8_t count = 0, points = 0;
  bool ok = rom.RM_Get_UInt16_Value(n.LowLevel, old.LowLevel) &&
            rom.RM_Get_UInt8_Value(n.PowerCount, count) &&
            rom.RM_Get_UInt8_Value(n.PointsCount, points);
  // The counts are clamped even when a read above failed, so they never exceed the arrays. The
  // loops below run only while every read has succeeded.
  count = std::min<std::uint8_t>(count, DACCharactMax);
  points = std::min<std::uint8_t>(points, DACPointsMax);
  // The amplification list and the characteristic count share one value.
  ch.PowerList.Count = old.CharactCount = count;
  old.PointsCount = points;
  for (int i = 0; ok && i < count; ++i)
    ok = rom.RM_Get_UInt8_Value(DACParamName(n.PowerValue, i), ch.PowerList.Items[i]);
  for (int c = 0; ok && c < count; ++c) {
    ok = rom.RM_Get_UInt8_Value(DACParamName(n.Ch, c, "_Step"), old.Data_X[c].Step);
    for (int m = 0; ok && m < points; ++m)
      ok = rom.RM_Get_UInt8_Value(PointName(n.Ch, c, m), old.Data_X[c].Points_X[m]);
  }
  // Cur starts as a copy of Old, so a channel that is never edited writes back what was read.
  ch.Cur = old;
  return ok;
}

bool WriteChannel(T_ROM_Module& rom, const TChannelNames& n, const TOscDACChannel& ch) {
  const TDACPData& cur = ch.Cur;
  // Loop bounds are clamped to the array sizes, while the counts themselves are written as given.
  const int count = std::min<int>(ch.PowerList.Count, DACCharactMax);
  const int characts = std::min<int>(cur.CharactCount, DACCharactMax);
  const int points = std::min<int>(cur.PointsCount, DACPointsMax);
  bool ok = rom.RM_Set_UInt16_Value(n.LowLevel, cur.LowLevel) &&
            rom.RM_Set_UInt8_Value(n.PowerCount, ch.PowerList.Count) &&
            rom.RM_Set_UInt8_Value(n.PointsCount, cur.PointsCount);
  for (int i = 0; ok && i < count; ++i)
    ok = rom.RM_Set_UInt8_Value(DACParamName(n.PowerValue, i), ch.PowerList.Items[i]);
  for (int c = 0; ok && c < characts; ++c) {
    ok = rom.RM_Set_UInt8_Value(DACParamName(n.Ch, c, "_Step"), cur.Data_X[c].Step);
    for (int m = 0; ok && m < points; ++m)
      ok = rom.RM_Set_UInt8_Value(PointName(n.Ch, c, m), cur.Data_X[c].Points_X[m]);
  }
  return ok;
}

} // namespace

bool DACReadFromROM(const T_ROM_Module& rom, TOscPowerDACData& data) {
  if (!rom.DataFlag())
    return false;
  // Filled in a local record, so that data keeps its old contents on any failure.
  TOscPowerDACData d;
  bool ok = rom.RM_Get_UInt8_Value("DAC_Mode", d.DAC_Mode) &&
            ReadChannel(rom, Names[0], d.OscDAC[0]) && ReadChannel(rom, Names[1], d.OscDAC[1]) &&
            rom.RM_Get_UInt8_Value("Power_Ind_Count", d.PowerInd.Count);
  d.PowerInd.Count = std::min<std::uint8_t>(d.PowerInd.Count, PowerIndMax);
  for (int i = 0; ok && i < d.PowerInd.Count; ++i)
    ok = rom.RM_Get_UInt8_Value(DACParamName("Power_Ind_Value_", i), d.PowerInd.Value[i]);
  if (ok)
    data = d;
  return ok;
}

bool DACWriteToROM(T_ROM_Module& rom, const TOscPowerDACData& data) {
  if (!rom.DataFlag())
    return false;
  bool ok = WriteChannel(rom, Names[0], data.OscDAC[0]) &&
            WriteChannel(rom, Names[1], data.OscDAC[1]) &&
            rom.RM_Set_UInt8_Value("Power_Ind_Count", data.PowerInd.Count);
  const int count = std::min<int>(data.PowerInd.Count, PowerIndMax);
  for (int i = 0; ok && i < count; ++i)
    ok = rom.RM_Set_UInt8_Value(DACParamName("Power_Ind_Value_", i), data.PowerInd.Value[i]);
  return ok;
}

bool CalibReadFromROM(const T_ROM_Module& rom, TCalibData& factory, TCalibData& user) {
  float v[8] = {};
  const char* names[8] = {"AS_FAngle_X0", "AS_FAngle_Y0", "AS_FAngle_Z0", "AS_FAngle_D0",
                          "AS_UAngle_X0", "AS_UAngle_Y0", "AS_UAngle_Z0", "AS_UAngle_D0"};
  // DataFlag is tested before every read. The first missing value ends the call and leaves factory
  // and user untouched.
  for (int i = 0; i < 8; ++i)
    if (!rom.DataFlag() || !rom.RM_Get_Float_Value(names[i], v[i]))
      return false;
  factory = {v[0], v[1], v[2], v[3]};
  user = {v[4], v[5], v[6], v[7]};
  return true;
}

} // namespace qor
