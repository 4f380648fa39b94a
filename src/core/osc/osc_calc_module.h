// The oscilloscope's calculations: the peak-hold envelope over the four interleaved
// sampling phases, the ADC-offset calibration from noise frames, and the arithmetic
// that maps samples and DAC characteristic points to chart values and back. Nothing
// here draws; the display panel calls these with its own state.
#pragma once

#include "osc_data.h"
#include "osc_types.h"

#include <cstdint>
#include <optional>

namespace qor {

class TOscCalcModule {
public:
  TOscCalcModule() = default;

  // Accumulates an ordinary frame (phase 0 to 3) into the envelope. A frame with any
  // other phase has no cell to go to and changes nothing.
  void CalculateOscData(const TOscMeasData& Data);
  // Recomputes the ADC offset from a noise frame: the noise mean is then shown three
  // standard deviations above zero. A frame without samples changes nothing.
  void CalculateOscOffsetData(const TOscMeasData& Data);
  // Forgets the envelope, every phase of it; the ADC offset stays. A new stream starts
  // here, so that no phase of the stream before lingers in its picture. A frame asked
  // with other control values than the envelope's (TOscCalcData::Ctr) clears it too.
  void ClearEnvelope() { FOscToolCalcData.ADCAverMax = {}; }

  const TOscCalcData& CalcData() const { return FOscToolCalcData; }
  std::int32_t OscADCOffset() const { return FOscADCOffset; }

private:
  TOscCalcData FOscToolCalcData{};
  std::int32_t FOscADCOffset = 500;
};

// ---- Display arithmetic -------------------------------------------------------------

// One ADC count on the vertical axis ("Signal"): exactly 330/4096.
inline constexpr double OscAmplScale = 0.08056640625;
static_assert(OscAmplScale == 330.0 / 4096.0);

inline double OscCountsToSignal(double counts) {
  return counts * OscAmplScale;
}
// Rounded back to counts (halves to even).
std::int32_t OscSignalToCounts(double y);

struct TOscPoint {
  double X = 0;
  double Y = 0;
  friend bool operator==(const TOscPoint&, const TOscPoint&) = default;
};

struct TOscSpan {
  double Min = 0;
  double Max = 0;
  friend bool operator==(const TOscSpan&, const TOscSpan&) = default;
};

// Time of sample i on an axis with factor k (microseconds for the time axis, where
// k is 1; millimetres for the distance axis, where k is the speed).
double OscSampleTime(const TOscControlData& Ctr, std::int32_t i, double k = 1.0);
// Envelope point i.
TOscPoint OscEnvelopePoint(const TOscControlData& Ctr, const TADCAverMax& A, std::int32_t i,
                           double xk = 1.0);
// Raw frame point i, corrected with the ADC offset the display last received.
TOscPoint OscRawPoint(const TOscControlData& Ctr, const TOscMeasData& Data, std::int32_t i,
                      std::int32_t adcOffset, double xk = 1.0);
// Point j of an extra curve of the DAC calculation.
TOscPoint OscGraphPoint(const TGraphOsc& G, std::int32_t j, double xk = 1.0);
// The visible part of an axis with factor k: the first truncated(samples / zoom)
// samples. A zoom below 1 counts as 1.
TOscSpan OscVisibleSpan(const TOscControlData& Ctr, std::int32_t samples, std::int32_t zoom,
                        double k = 1.0);

// The axis state the display keeps between frames: the time-axis factor (always 1),
// the distance-axis factor (the speed of the latest ordinary frame), the number of
// samples of that frame (200 before the first) and the zoom factor.
struct TOscAxisState {
  double XK = 1.0;
  double X2K = 1.0;
  std::int32_t SizePnt = 200;
  std::int32_t Zoom = 1;

  void OrdinaryFrame(const TOscMeasData& Data) {
    X2K = Data.Conv.Speed;
    SizePnt = Data.ADC.Size;
  }
  TOscSpan TimeSpan(const TOscControlData& Ctr) const {
    return OscVisibleSpan(Ctr, SizePnt, Zoom, XK);
  }
  TOscSpan DistanceSpan(const TOscControlData& Ctr) const {
    return OscVisibleSpan(Ctr, SizePnt, Zoom, X2K);
  }
};

// ---- DAC characteristic arithmetic -------------------------------------------------

inline constexpr std::int32_t DACPointXMax = 250;    // largest storable time point
inline constexpr std::int32_t DACLowLevelMax = 2047; // largest storable low level

// Point j of characteristic b of D on the chart (time, signal); none when b is not
// one of the ten characteristics or j is not a point in use.
std::optional<TOscPoint> DACCharactPoint(const TDACPData& D, std::int32_t b, std::int32_t j);
inline double DACLowLevelSignal(const TDACPData& D) {
  return OscCountsToSignal(D.LowLevel);
}
// Rightmost time a point of a characteristic with this step may take.
inline double DACPointTimeMax(std::uint8_t Step) {
  return static_cast<double>(Step) * DACPointXMax;
}
// Time point stored for a point released at time x: rounded(x / Step) within 0..250.
// A characteristic with Step 0 cannot be edited: none (the point keeps its value), as
// for a position that is not a number.
std::optional<std::uint8_t> DACPointFromTime(double x, std::uint8_t Step);
// Low level stored for a level released at y on the display, within 0..2047 (a level
// that is not a number stores 0).
std::uint16_t DACLowLevelFromSignal(double y);
// The level rule: Points_Y[0] = 2047 and each further level halves its distance to
// the low level. Applies to at most the seven levels the record holds.
void DACApplyLevelRule(TDACPData& D);

} // namespace qor
