// Control values of the oscilloscope stream, the indicator flags, and the records of
// the DAC (echo-threshold) characteristics that the display overlays on the signal
// and the DAC panel edits. Plain values with exact widths, copied whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor {

// The three control values of the oscilloscope stream. The request carries Period and
// Power as one byte each and Offset as two bytes.
struct TOscControlData {
  std::int32_t Power = 0;  // 0 = automatic, k >= 1 = gain level k-1
  std::int32_t Period = 0; // sample period, microseconds
  std::int32_t Offset = 0; // start of the record, half-microsecond units
  friend bool operator==(const TOscControlData&, const TOscControlData&) = default;
};
static_assert(sizeof(TOscControlData) == 12);

// One visibility flag per measurement indicator, in display order.
struct TConvDataEn {
  bool Time = false;
  bool Temperature = false;
  bool Distance10s = false;
  bool Distance60s = false;
  bool Quality = false;
  bool Fluctuation = false;
  friend bool operator==(const TConvDataEn&, const TConvDataEn&) = default;
};
static_assert(sizeof(TConvDataEn) == 6);

enum TDACGraphStatus : std::uint8_t { gs_None, gs_Ok, gs_Error };

inline constexpr std::size_t DACPointsMax = 7;   // points of one characteristic
inline constexpr std::size_t DACCharactMax = 10; // characteristics of one channel
inline constexpr std::size_t PowerIndMax = 20;   // gain levels described by TPowerInd

// One characteristic: time points in multiples of Step microseconds.
struct TDACPCharact {
  std::uint8_t Points_X[DACPointsMax] = {};
  std::uint8_t Step = 0;
  friend bool operator==(const TDACPCharact&, const TDACPCharact&) = default;
};
static_assert(sizeof(TDACPCharact) == 8);

// The characteristics of one channel; the levels are shared by all of them and follow
// from the low level (the level rule).
struct TDACPData {
  std::uint8_t CharactCount = 0;
  std::uint8_t PointsCount = 0; // points in use, at most 7
  TDACPCharact Data_X[DACCharactMax] = {};
  std::uint16_t LowLevel = 0;
  std::uint16_t Points_Y[DACPointsMax] = {};
  friend bool operator==(const TDACPData&, const TDACPData&) = default;
};
static_assert(sizeof(TDACPData) == 98);
static_assert(offsetof(TDACPData, LowLevel) == 82);

// One characteristic with its low level: the content of a DAC test request.
struct TDACTestData {
  std::uint16_t LowLevel = 0;
  std::uint8_t PointsCount = 0;
  std::uint8_t Points_X[DACPointsMax] = {};
  std::uint8_t Step = 0;
  friend bool operator==(const TDACTestData&, const TDACTestData&) = default;
};
static_assert(offsetof(TDACTestData, Step) == 10);

// The amplification value that belongs to each characteristic index of a channel.
struct TPowerList {
  std::uint8_t Count = 0;
  std::uint8_t Items[DACCharactMax] = {};
  friend bool operator==(const TPowerList&, const TPowerList&) = default;
};
static_assert(sizeof(TPowerList) == 11);

struct TOscDACChannel {
  TDACPData Old; // as last read from the sensor
  TDACPData Cur; // being edited
  TPowerList PowerList;
  friend bool operator==(const TOscDACChannel&, const TOscDACChannel&) = default;
};

// Entry i describes gain level i: bits 0 to 4 the characteristic index, bits 5 to 7
// the channel (exactly 0x20 is channel 2, anything else channel 1).
struct TPowerInd {
  std::uint8_t Count = 0; // entries in use, at most 20
  std::uint8_t Value[PowerIndMax] = {};
  friend bool operator==(const TPowerInd&, const TPowerInd&) = default;
};
static_assert(sizeof(TPowerInd) == 21);

struct TOscPowerDACData {
  std::uint8_t DAC_Mode = 0;
  TOscDACChannel OscDAC[2]; // channel 1, channel 2
  TPowerInd PowerInd;
  friend bool operator==(const TOscPowerDACData&, const TOscPowerDACData&) = default;
};

// The display state of the overlay.
struct TOscPowerDACParam {
  std::uint8_t PowerIndCur = 0;
  bool PowerCurSyncEn = false;
  bool OldGrEn[PowerIndMax] = {};
  bool CurGrEn[PowerIndMax] = {};
  bool OldHorGrEn = false;
  bool CurHorGrEn = false;
  bool GrEditEn = false;
  friend bool operator==(const TOscPowerDACParam&, const TOscPowerDACParam&) = default;
};
static_assert(sizeof(TOscPowerDACParam) == 45);

struct TOscPowerDAC {
  TOscPowerDACData Data;
  TOscPowerDACParam Param;
  friend bool operator==(const TOscPowerDAC&, const TOscPowerDAC&) = default;
};

// Decoding of a gain entry. Entries at or beyond Count (or beyond the 20 the record
// holds, whatever Count says) have no channel.
// Channel 1 or 2 of entry i, 0 when the entry has none.
int PowerIndChannel(const TPowerInd& ind, int i);
// Characteristic index (into Data_X) of entry i: its low five bits; -1 without entry.
// The index may exceed the ten characteristics a channel holds; users check it.
int PowerIndCharact(const TPowerInd& ind, int i);
// Number of entries j <= i with the channel of entry i, minus 1: which curve of its
// channel draws entry i. -1 without entry.
int PowerIndOrdinal(const TPowerInd& ind, int i);

} // namespace qor
