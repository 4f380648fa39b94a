/*
 * Keeps the oscilloscope's peak-hold envelope and ADC offset, and converts samples, curve points
 * and DAC characteristic points to chart coordinates and back. CalculateOscOffsetData sets the
 * offset from a noise frame. CalculateOscData applies that offset to each ordinary frame and
 * stores the corrected samples in the phase cell named by ADCStep, so the offset in force when a
 * frame arrives fixes its stored values. The free functions keep no state and share
 * OscSampleTime's mapping from sample index to axis position.
 */
#include "osc_calc_module.h"

#include "osc_math.h"

#include <algorithm>
#include <cmath>

namespace qor {

namespace {
// Size comes from the frame and may hold any value, so it is limited to 0..1000 to keep every loop
// inside Data. For example, -5 becomes 0 and 1200 becomes 1000.
std::int32_t SampleCount(const TADC& adc) {
  return std::clamp<std::int32_t>(adc.Size, 0, static_cast<std::int32_t>(OscADCMax));
}
} // namespace

void TOscCalcModule::CalculateOscData(const TOscMeasData& Data) {
  // ADCStep selects the phase cell. A noise frame (200 or more) or a negative step returns before
  // anything changes.
  const std::int32_t p = Data.Conv.ADCStep;
  if (p < 0 || p >= static_cast<std::int32_t>(OscPhaseCount))
    return;
  // Phases taken at another period, offset or amplification lie at other times: the
  // envelope starts afresh rather than draw them at this frame's.
  if (Data.Request.Ctr != FOscToolCalcData.Ctr) {
    ClearEnvelope();
    FOscToolCalcData.Ctr = Data.Request.Ctr;
  }
  TADCAverMax& A = FOscToolCalcData.ADCAverMax;
  const std::int32_t n = SampleCount(Data.ADC);
  // Size follows the latest frame. Entries past it keep whatever earlier frames left there.
  A.Size = n;
  // The correction is computed in 64 bits, so sample plus shift cannot overflow before SatToInt32.
  // For example, offset 500 and CompLevel 2048 turn a sample of 2100 into 552.
  const std::int64_t shift = static_cast<std::int64_t>(FOscADCOffset) - Data.Conv.CompLevel;
  for (std::int32_t i = 0; i < n; ++i) {
    auto& cells = A.Data[i];
    cells[p] = SatToInt32(Data.ADC.Data[i] + shift);
    // The envelope takes the maximum over all four phase cells. A phase not yet received since the
    // last clear still holds 0, so a negative corrected sample shows as 0 until that phase
    // arrives.
    A.DataAver[i] = std::max(std::max(cells[0], cells[1]), std::max(cells[2], cells[3]));
  }
}

void TOscCalcModule::CalculateOscOffsetData(const TOscMeasData& Data) {
  const std::int32_t n = SampleCount(Data.ADC);
  if (n == 0)
    return;
  const std::int32_t* x = Data.ADC.Data;
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i < n; ++i)
    sum += x[i];
  // The mean is rounded to an integer before the deviations are taken, so sigma is measured around
  // that integer.
  const std::int64_t mean = RoundHalfEven(static_cast<double>(sum) / n);
  // Summed as doubles: exact for every frame the device can send (16-bit samples),
  // and no overflow for any other.
  double sq = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(x[i] - mean);
    sq += d * d;
  }
  const double sigma = std::sqrt(sq / n);
  // Example: with mean 2050, sigma 4 and CompLevel 2048, the offset is 12 + 2048 - 2050 = 10. The
  // corrected mean is then 2050 - 2048 + 10 = 12, which is three sigma.
  FOscADCOffset = SatToInt32(static_cast<std::int64_t>(RoundHalfEven(sigma * 3.0)) +
                             Data.Conv.CompLevel - mean);
}

std::int32_t OscSignalToCounts(double y) {
  return RoundHalfEven(y / OscAmplScale);
}

double OscSampleTime(const TOscControlData& Ctr, std::int32_t i, double k) {
  // Offset is in half-microsecond units, hence the factor 0.5. For example, Offset 100, Period 2,
  // i 10 and k 1 give 50 + 20 = 70.
  return (Ctr.Offset * 0.5 + static_cast<double>(i) * Ctr.Period) * k;
}

TOscPoint OscEnvelopePoint(const TOscControlData& Ctr, const TADCAverMax& A, std::int32_t i,
                           double xk) {
  // An index outside the array gives level 0 instead of a read out of bounds. The time is still
  // taken from i.
  const std::int32_t v = i >= 0 && i < static_cast<std::int32_t>(OscADCMax) ? A.DataAver[i] : 0;
  return {OscSampleTime(Ctr, i, xk), OscCountsToSignal(v)};
}

TOscPoint OscRawPoint(const TOscControlData& Ctr, const TOscMeasData& Data, std::int32_t i,
                      std::int32_t adcOffset, double xk) {
  // Uses the same correction as the envelope: sample minus CompLevel plus the offset.
  const double v = i >= 0 && i < static_cast<std::int32_t>(OscADCMax)
                       ? static_cast<double>(Data.ADC.Data[i]) - Data.Conv.CompLevel + adcOffset
                       : 0.0;
  return {OscSampleTime(Ctr, i, xk), OscCountsToSignal(v)};
}

TOscPoint OscGraphPoint(const TGraphOsc& G, std::int32_t j, double xk) {
  if (j < 0 || j >= static_cast<std::int32_t>(OscADCMax))
    return {};
  const TGraphOscPoint& p = G.Data[j];
  // The same mapping as OscSampleTime, but with the curve's own Offset and Sample, and with p.X as
  // the index.
  return {(G.Offset * 0.5 + static_cast<double>(p.X) * G.Sample) * xk, OscCountsToSignal(p.Y)};
}

TOscSpan OscVisibleSpan(const TOscControlData& Ctr, std::int32_t samples, std::int32_t zoom,
                        double k) {
  // Integer division truncates, so 1000 samples at zoom 3 show the first 333.
  const std::int32_t a = samples / std::max<std::int32_t>(zoom, 1);
  return {Ctr.Offset * 0.5 * k, OscSampleTime(Ctr, a, k)};
}

std::optional<TOscPoint> DACCharactPoint(const TDACPData& D, std::int32_t b, std::int32_t j) {
  const std::int32_t m = std::min<std::int32_t>(D.PointsCount, DACPointsMax);
  if (b < 0 || b >= static_cast<std::int32_t>(DACCharactMax) || j < 0 || j >= m)
    return std::nullopt;
  const TDACPCharact& c = D.Data_X[b];
  // Example: Step 4 with a stored time point of 25 is drawn at time 100.
  return TOscPoint{static_cast<double>(c.Step) * c.Points_X[j], OscCountsToSignal(D.Points_Y[j])};
}

std::optional<std::uint8_t> DACPointFromTime(double x, std::uint8_t Step) {
  if (Step == 0 || std::isnan(x))
    return std::nullopt;
  // Examples: x 101 with Step 4 gives 25.25, stored as 25. x -3 gives 0. x 2000 gives 500, clamped
  // to 250.
  const double v = std::clamp(RoundHalfEvenD(x / Step), 0.0, static_cast<double>(DACPointXMax));
  return static_cast<std::uint8_t>(v);
}

std::uint16_t DACLowLevelFromSignal(double y) {
  if (std::isnan(y))
    return 0;
  // Example: y 165 gives exactly 2048 counts, clamped to 2047.
  const double v =
      std::clamp(RoundHalfEvenD(y / OscAmplScale), 0.0, static_cast<double>(DACLowLevelMax));
  return static_cast<std::uint16_t>(v);
}

void DACApplyLevelRule(TDACPData& D) {
  D.Points_Y[0] = 2047;
  const std::int32_t m = std::min<std::int32_t>(D.PointsCount, DACPointsMax);
  const double L = D.LowLevel;
  // Level k is L plus (2048 - L) / 2^k, rounded. With L 0 the levels are 1024, 512 and so on. With
  // L 1024, level 1 is 1536.
  for (std::int32_t k = 1; k < m; ++k)
    D.Points_Y[k] =
        static_cast<std::uint16_t>(RoundHalfEvenD((2048.0 - L) / std::ldexp(1.0, k)) + L);
}

} // namespace qor
