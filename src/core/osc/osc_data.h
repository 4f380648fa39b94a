// The oscilloscope frame as it travels from the sensor module to the display, the
// control panel, the debug window and the DAC calculation, and the records of the
// envelope calculation. Plain values with exact widths, copied whole.
#pragma once

#include "osc_types.h"

#include <cstddef>
#include <cstdint>

namespace qor {

inline constexpr std::size_t OscADCMax = 1000;  // samples a frame can hold
inline constexpr std::size_t OscPhaseCount = 4; // interleaved sampling phases
// ADCStep at or above this marks an ADC-offset (noise) frame.
inline constexpr std::int32_t OscOffsetFrameStep = 200;

// The value table of a frame exactly as it comes from the device (bytes 0 to 59 of
// the oscilloscope reply, little-endian).
struct TOscMeasDataTable {
  float Float[8] = {};              // [0] echo time x2, [1] temperature, [3] quality, [5] speed x2,
                                    // [6] distance 10 s, [7] fluctuation
  std::uint16_t UInt16[8] = {};     // low byte of [6] the fuel type, [7] comparator level
  std::int16_t Int16[3] = {};       // accelerometer X, Y, Z
  std::uint16_t UInt16_ADC[3] = {}; // ADC offset, ADC sample, ADC step (phase)
};
static_assert(sizeof(float) == 4);
static_assert(sizeof(TOscMeasDataTable) == 60);
static_assert(offsetof(TOscMeasDataTable, UInt16) == 32);
static_assert(offsetof(TOscMeasDataTable, Int16) == 48);
static_assert(offsetof(TOscMeasDataTable, UInt16_ADC) == 54);

// The engineering values of a frame.
struct TConvData {
  std::uint8_t FuelType = 0;
  std::int32_t CompLevel = 0; // comparator level, ADC counts
  float Time = 0;             // echo time, microseconds
  float Temperature = 0;
  float Distance10s = 0;
  float Distance60s = 0;
  float Quality = 0;
  float Fluctuation = 0;
  float Speed = 0; // mm per microsecond of echo time
  std::int16_t IncX = 0, IncY = 0, IncZ = 0;
  std::int32_t ADCOffset = 0;
  std::int32_t ADCSample = 0;
  std::int32_t ADCStep = 0; // phase 0 to 3, or >= 200 for an ADC-offset frame
};
static_assert(sizeof(TConvData) == 56);
static_assert(offsetof(TConvData, IncX) == 36);
static_assert(offsetof(TConvData, ADCOffset) == 44);

struct TADC {
  std::int32_t Data[OscADCMax] = {};
  std::int32_t Size = 0; // samples in use, 0 to 1000
};
static_assert(sizeof(TADC) == 4004);

// The request a frame answers: the amplification, period and offset it was asked with,
// and the DAC mode. Whatever places, records or exports a frame takes these values from
// the frame, never from a copy that may have changed since the request went out.
struct TOscFrameRequest {
  TOscControlData Ctr;
  std::int32_t DACMode = 0;
  friend bool operator==(const TOscFrameRequest&, const TOscFrameRequest&) = default;
};

// One frame.
struct TOscMeasData {
  TOscMeasDataTable Table;
  TConvData Conv;
  TADC ADC;
  TOscFrameRequest Request;
};

// The envelope accumulator.
struct TADCAverMax {
  std::int32_t Data[OscADCMax][OscPhaseCount] = {}; // latest corrected sample per phase
  std::int32_t DataAver[OscADCMax] = {};            // envelope value per sample index
  std::int32_t Size = 0;
  std::int32_t AverCount = 0; // frames averaged (the DAC calculation's)
};
static_assert(sizeof(TADCAverMax) == 20008);

struct TOscCalcData {
  TADCAverMax ADCAverMax;
  // The request of the frames the envelope holds (all of them answer the same one).
  TOscControlData Ctr;
};

struct TGraphOscPoint {
  std::int32_t X = 0; // sample index
  std::int32_t Y = 0; // level, ADC counts
  friend bool operator==(const TGraphOscPoint&, const TGraphOscPoint&) = default;
};

// A curve for display.
struct TGraphOsc {
  TGraphOscPoint Data[OscADCMax] = {};
  std::int32_t Size = 0;   // points in use
  std::int32_t Offset = 0; // record start, half-microsecond units
  std::int32_t Sample = 0; // sample period, microseconds
};
static_assert(sizeof(TGraphOsc) == 8012);

// What the debug window receives.
struct TOscToolDebugData {
  TADC ADC;
  std::uint16_t Period = 0;
  std::uint16_t Power = 0;
};
static_assert(sizeof(TOscToolDebugData) == 4008);

// Fills Data.Conv from Data.Table. Called for every frame before it is handed on.
void OscMeasDataConvert(TOscMeasData& Data);

} // namespace qor
